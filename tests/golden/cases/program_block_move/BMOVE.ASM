; block move: copy LEN bytes from SRC to DST
DST = 0C000H
        . = 800H
BMOVE:  PUSH AF
        PUSH HL
        LXI HL,SRC
        LXI DE,DST
        LXI BC,LEN
AGAIN:  MOV A,M
        STAX DE
        INX HL
        INX DE
        DCX BC
        MOV A,B
        ORA C
        JNZ AGAIN
        POP HL
        POP AF
        RET
SRC:    .ASCII "8085"
LEN = . - SRC
        .END
