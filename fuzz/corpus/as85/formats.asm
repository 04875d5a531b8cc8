; every operand format once
        NOP
        INR M
        RST 7
        MOV A,B
        PUSH AF
        POP HL
        LDAX DE
        MVI C,0FFH
        ADI 12
        OUT 3
        JMP 1234H
        LXI SP,0
        DCR A
        ADD L
        .END
