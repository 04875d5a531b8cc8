L1: L2: NOP
L1:     NOP
X = 1
X:      NOP
        MOV M,M
        MVI Q,1
        PUSH SP
        RST 9
        JMP UNDEF
        ADI 300
        MOV A B
        NOP NOP
        .GLOBL 5
        ADI (1
        ADI *
        .END
