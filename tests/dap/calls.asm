; A call, a port write and the end: the debug adapter's tests step through
; it. By the manuals: LXI 10, MVI 7, CALL 18 (8080: 17), ADD 4, RET 10,
; MOV r,r 4 (8080: 5), OUT 10 and HLT 5 (8080: 7) T-states, so the OUT is
; done at T-state 63 on both, and the run ends after 68 (8080: 70).
        .ABS
        . = 2000H

START:  LXI SP,2100H
        MVI A,5
        CALL DOUBLE
        MOV B,A
        OUT 10H
        HLT

; A = A + A
DOUBLE: ADD A
        RET
        .END START
