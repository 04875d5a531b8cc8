        .REL
START:  CALL SUB
        .GLOBL EXT,FAR
        LHLD EXT
        .WORD START,EXT,SUB-START
SUB:    RET
        .ABS
        . = 100H
        .PAGE
        .END START
