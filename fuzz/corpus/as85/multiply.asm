; 16-bit by 8-bit multiply by shifting and adding.
; In:  DE = multiplicand, A = multiplier.   Out: HL = product (low 16 bits).
; Register pairs are written BC, DE, HL, SP (and AF for PUSH and POP).
        .ABS
        . = 1000H               ; where the trainer kit loads user programs

START:  LXI SP,STACK            ; a stack of our own at the top of the program
        LXI DE,1234H            ; multiplicand
        MVI A,0AH               ; multiplier: ten
        CALL MUL16
        SHLD RESULT             ; 0B608 = 1234H * 10
        HLT

; HL := DE * A. Uses B as the bit counter; DE is doubled every round.
MUL16:  LXI HL,0
        MVI B,8                 ; eight multiplier bits
NEXT:   RRC                     ; low bit of the multiplier into carry
        JNC SKIP
        DAD DE                  ; bit set: add the shifted multiplicand
SKIP:   XCHG                    ; double DE through HL
        DAD HL
        XCHG
        DCR B
        JNZ NEXT
        RET

RESULT: .WORD 0
        .BYTE 0,0,0,0,0,0,0,0   ; room for the stack
STACK   = .
        .END START
