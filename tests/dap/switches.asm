; On the lab board: the switches (the 8255's port B, at port 01H) shown on
; the LEDs (port A, at 00H), over and over. Control word 82H: mode set,
; group A mode 0 with port A an output, group B mode 0 with port B an
; input, port C's halves outputs.
        .ABS
        . = 2000H

START:  MVI A,82H
        OUT 03H
READ:   IN 01H
        OUT 00H
        JMP READ
        .END START
