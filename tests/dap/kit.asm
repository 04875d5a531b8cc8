; On the sdk85 board: HELP and 85. on the display through the 8279's
; display RAM (data at 1800H, command at 1900H), then each key read from
; its FIFO. A display byte lights a segment for each 1 bit, from bit 0: e, f,
; g, the point, a, b, c, d. So H is f e g b c = 67H, E a f g e d = 97H,
; L f e d = 83H, P a b f g e = 37H, 8 all seven = 0F7H, 5 a f g c d = 0D6H,
; and 5 with its point 0DEH.
KDATA   = 1800H
KCMD    = 1900H
        .ABS
        . = 2000H

START:  LXI SP,20C0H
        MVI A,90H               ; write the display RAM from byte 0, moving on by itself
        STA KCMD
        LXI HL,HELP
        MVI B,6
SHOW:   MOV A,M
        STA KDATA
        INX HL
        DCR B
        JNZ SHOW
WAIT:   LDA KCMD                ; the FIFO status: characters waiting in bits 2-0
        ANI 07H
        JZ WAIT
        MVI A,40H               ; read the FIFO
        STA KCMD
GOT:    LDA KDATA               ; the key's code
        JMP WAIT

HELP:   .BYTE 67H,97H,83H,37H,0F7H,0DEH
        .END START
