; A message rolling across the lab board's six-digit display.
;
; The lab board's 8279 keyboard/display controller has its data register
; at port 18H and its command and status register at 19H. It shows its
; display RAM on the digits by itself, over and over: the program only
; writes the bytes, one per digit, and the chip keeps them lit. Bytes 0-3
; are the left four digits, 4-5 the right two. A byte lights a segment for
; each 1 bit, from bit 0: e, f, g, the point, a, b, c, d:
;
;        a
;      f   b
;        g
;      e   c
;        d   .
;
; The message moves one digit to the left every quarter of a second: the
; program writes six bytes of the text from a starting place that moves on
; by one each time. The text is followed by its own first five bytes
; again, so that six bytes from any place up to its end are at hand
; without wrapping round.

KDATA   = 18H
KCMD    = 19H
KMODE   = 00H                   ; 8 digits, left entry; encoded keyboard, 2-key lockout
KCLOCK  = 3FH                   ; prescaler 31: 3.072 MHz into about 100 kHz
KCLEAR  = 0D1H                  ; clear the display RAM to 00H (dark) and the FIFO
KWRITE  = 90H                   ; write the display RAM from byte 0, moving on by itself
KDU     = 80H                   ; status bit: the clear is still going on
TURNS   = 6400.                 ; W1's turns in 50 ms at 3.072 MHz (153600 states)

SE      = 01H                   ; segments
SF      = 02H
SG      = 04H
SA      = 10H
SB      = 20H
SC      = 40H
SD      = 80H

        .ABS
        . = 2000H               ; the lab board's RAM

START:  LXI SP,STACK
        MVI A,KCLOCK
        OUT KCMD
        MVI A,KMODE
        OUT KCMD
        MVI A,KCLEAR
        OUT KCMD
BUSY:   IN KCMD                 ; the display RAM takes no byte during the clear
        ANI KDU
        JNZ BUSY
AGAIN:  LXI DE,TEXT             ; DE: where the window starts
ROLL:   MVI A,KWRITE
        OUT KCMD
        MOV H,D
        MOV L,E
        MVI C,6
SHOW:   MOV A,M
        OUT KDATA
        INX HL
        DCR C
        JNZ SHOW
        MVI B,5                 ; a quarter of a second
        CALL WAIT
        INX DE
        MOV A,E                 ; past the text's last place: from the start
        CPI L(TEXTEND)
        JNZ ROLL
        MOV A,D
        CPI H(TEXTEND)
        JNZ ROLL
        JMP AGAIN

; WAIT waits B times 50 ms. Uses A, B, HL.
WAIT:   LXI HL,TURNS
W1:     DCX HL                  ; 6 states
        MOV A,H                 ; 4
        ORA L                   ; 4
        JNZ W1                  ; 10: 24 states a turn
        DCR B
        JNZ WAIT
        RET

; "HELLo 8085", two blanks, then its first five again.
TEXT:   .BYTE SB+SC+SE+SF+SG            ; H
        .BYTE SA+SD+SE+SF+SG            ; E
        .BYTE SD+SE+SF                  ; L
        .BYTE SD+SE+SF                  ; L
        .BYTE SC+SD+SE+SG               ; o
        .BYTE 0                         ; blank
        .BYTE SA+SB+SC+SD+SE+SF+SG      ; 8
        .BYTE SA+SB+SC+SD+SE+SF         ; 0
        .BYTE SA+SB+SC+SD+SE+SF+SG      ; 8
        .BYTE SA+SC+SD+SF+SG            ; 5
        .BYTE 0,0
TEXTEND:
        .BYTE SB+SC+SE+SF+SG            ; H, E, L, L, o again
        .BYTE SA+SD+SE+SF+SG
        .BYTE SD+SE+SF
        .BYTE SD+SE+SF
        .BYTE SC+SD+SE+SG

        . = . + 10H             ; room for the stack
STACK   = .
        .END START
