; code in both sections, calling external routines
        .GLOBL PRINT,EXIT
CR = 0DH
LF = 0AH
        .REL
MAIN:   LXI HL,MSG
        CALL PRINT
        LDA FLAG
        ORA A
        JZ DONE
        CALL NEWLN
DONE:   JMP EXIT
NEWLN:  MVI A,CR
        OUT 1
        MVI A,LF
        OUT 1
        RET
MSG:    .ASCII "Hi"
        .BYTE CR,LF,0
TABLE:  .WORD MAIN,PRINT,SIZE
SIZE = . - MAIN
        .ABS
        . = 40H
FLAG:   .BYTE 1
VECTOR: JMP MAIN
        .REL
TAIL:   NOP
        .END MAIN
