; Adding two eight-digit decimal numbers in packed BCD.
;
; Packed BCD keeps two decimal digits in a byte, one in each half: the
; number 12345678 is the four bytes 12 34 56 78. Here the bytes are stored
; least significant first, the order in which they are added, so 12345678
; is written .BYTE 78H,56H,34H,12H.
;
; The 8085 adds in binary; DAA ("decimal adjust accumulator") then turns
; the binary sum of two BCD bytes into the right BCD byte and sets the
; carry when the sum passed 99. ADC adds that carry into the next byte.

DIGITS  = 8                     ; decimal digits in each number

        .ABS
        . = 2000H               ; first address of the kit's user RAM

; NUM1 := NUM1 + NUM2. The carry left at the end says the sum needed a
; ninth digit.
START:  LXI DE,NUM1             ; DE walks along the sum
        LXI HL,NUM2             ; HL walks along the number added
        MVI C,DIGITS/2          ; bytes to add: two digits a byte
        ORA A                   ; ORA clears the carry: nothing to carry yet
NEXT:   LDAX DE
        ADC M                   ; byte + byte + carry from the byte before
        DAA                     ; back to two BCD digits, carry out
        STAX DE
        INX DE                  ; INX and DCR leave the carry alone, which
        INX HL                  ; is why they may stand between ADC and
        DCR C                   ; the next ADC
        JNZ NEXT
        HLT

NUM1:   .BYTE 78H,56H,34H,12H   ; 12345678
NUM2:   .BYTE 99H,99H,00H,00H   ; 00009999; afterwards NUM1 holds 12355677
        .END START
