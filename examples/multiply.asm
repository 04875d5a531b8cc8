; 16-bit by 8-bit multiply, by shifting and adding.
;
; In:  DE = multiplicand, A = multiplier.   Out: HL = product (low 16 bits).
;
; The method is long multiplication in binary: for each bit of the
; multiplier, lowest first, add the multiplicand to the sum when the bit is
; 1, and double the multiplicand for the next bit.
;
; Numbers are hexadecimal unless a suffix says otherwise: 8 is eight, 10 is
; sixteen, 10. is ten. Register pairs are written BC, DE, HL, SP (and AF
; for PUSH and POP).

        .ABS
        . = 1000H               ; where the trainer kit loads user programs

START:  LXI SP,STACK            ; a stack of our own at the top of the program
        LXI DE,1234H            ; multiplicand
        MVI A,10.               ; multiplier: ten (0AH)
        CALL MUL16
        SHLD RESULT             ; 0B608H = 1234H * 0AH
        HLT

; HL := DE * A. B counts the eight multiplier bits. RRC turns A right one
; place per bit, so after eight turns A holds the multiplier again.
MUL16:  LXI HL,0                ; the sum so far
        MVI B,8
NEXT:   RRC                     ; low bit of the multiplier into carry
        JNC SKIP
        DAD DE                  ; bit set: add the shifted multiplicand
SKIP:   XCHG                    ; double DE: DAD HL adds HL to itself,
        DAD HL                  ; and XCHG swaps DE and HL around it
        XCHG
        DCR B
        JNZ NEXT
        RET

RESULT: .WORD 0
        .BYTE 0,0,0,0,0,0,0,0   ; room for the stack, which grows downwards
STACK   = .                     ; the address after the last byte
        .END START
