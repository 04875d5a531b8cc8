; A loop with no end: the debug adapter's tests pause it and stop it at the
; cycle limit.
        .ABS
        . = 2000H

START:  LXI HL,0
LOOP:   INX HL
        JMP LOOP
        .END START
