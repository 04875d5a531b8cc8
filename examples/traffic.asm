; A traffic light on the lab board's LEDs.
;
; The lab board's 8255 sits at ports 00H-03H: port A drives the eight LEDs
; (1 = lit), port B reads the switches, 03H takes the control word. Two
; roads cross: the LEDs of bits 7-5 are the north-south light (red,
; amber, green), those of bits 2-0 the east-west one. Each phase of the
; cycle lights its LEDs for as many tenths of a second as the table says;
; then the cycle starts over.
;
; The waiting is a delay loop timed by the processor's 3.072 MHz clock:
; one turn of W1 takes 24 states, so 12800 turns make a tenth of a
; second (307200 states), give or take the few states around them.

PORTA   = 00H                   ; the LEDs
CTRL    = 03H                   ; the 8255's control word
MODE0   = 82H                   ; mode set, mode 0: A an output, B an input, C an output
TURNS   = 12800.                ; W1's turns in a tenth of a second

NSR     = 80H                   ; north-south: red, amber, green
NSA     = 40H
NSG     = 20H
EWR     = 04H                   ; east-west: red, amber, green
EWA     = 02H
EWG     = 01H

        .ABS
        . = 2000H               ; the lab board's RAM

START:  LXI SP,STACK
        MVI A,MODE0
        OUT CTRL
CYCLE:  LXI HL,PHASES
PHASE:  MOV A,M                 ; the LEDs of this phase; 0 ends the table
        ORA A
        JZ CYCLE
        OUT PORTA
        INX HL
        MOV B,M                 ; how long, in tenths
        INX HL
        CALL WAIT
        JMP PHASE

; WAIT waits B tenths of a second. Uses A, B, DE.
WAIT:   LXI DE,TURNS
W1:     DCX DE                  ; 6 states
        MOV A,D                 ; 4
        ORA E                   ; 4: zero when DE is
        JNZ W1                  ; 10
        DCR B
        JNZ WAIT
        RET

PHASES: .BYTE NSG+EWR,50.       ; north-south goes for five seconds
        .BYTE NSA+EWR,20.       ; then amber for two
        .BYTE NSR+EWG,50.       ; east-west goes
        .BYTE NSR+EWA,20.
        .BYTE 0

        . = . + 10H             ; room for the stack
STACK   = .
        .END START
