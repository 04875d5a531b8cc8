; each line below draws one letter; only the first letter of a line is shown
        .BYTE 100H
        .WORD 8000H+8000H
        .BYTE 'A
        NOP NOP
        .WORD REL1+REL1
        .WORD NOWHERE
        .WORD (1+2
        .WORD 1+
TWICE:  NOP
TWICE:  NOP
        .BYTE 'AB', 100H
        .BYTE NOWHERE*REL1+
        MVI A,-1
        .REL
        MVI B,0
REL1:   NOP
        .END
