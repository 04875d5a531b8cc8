; multiply: HL = A * E, shift and add
        .ABS
        . = 100H
START:  LXI SP,STACK
        MVI A,12.
        MVI E,10.
        CALL MULT
        SHLD RESULT
        HLT
;
MULT:   LXI HL,0        ; product
        MVI D,0         ; DE = multiplicand
        MVI B,8         ; eight bits of the multiplier
NEXT:   DAD HL          ; product * 2
        RAL             ; next multiplier bit into carry
        JNC SKIP
        DAD DE          ; add the multiplicand
SKIP:   DCR B
        JNZ NEXT
        RET
;
RESULT: .WORD 0
        . = . + 20H
STACK:
        .END START
