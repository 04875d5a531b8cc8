; sixteen bytes make exactly one hex line
        LXI HL,1234H
        LXI DE,5678H
        MVI C,9AH
LOOP:   MOV A,M
        STAX DE
        INX HL
        INX DE
        DCR C
        JNZ LOOP
        .END
