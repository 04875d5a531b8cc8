; Seconds counted on the lab board's LEDs, from a square wave that
; interrupts the processor through the 8259.
;
; The lab board's 8253 (ports 08H-0BH) counts a 1.536 MHz clock. Counter
; 0 in mode 3 divides it by 15360 into a 100 Hz square wave on OUT0, which
; the board wires to IR0 of its 8259 (ports 10H-11H); the 8259's INT goes
; to the processor's INTR. On each rising edge of OUT0 the 8259 makes the
; processor CALL the address it was given for IR0, where TICK counts a
; hundredth of a second; every hundredth tick the LEDs on the 8255's port A
; (port 00H) show one more second, in binary.

LEDS    = 00H                   ; 8255 port A
PPICTL  = 03H                   ; 8255 control word
PPIMODE = 82H                   ; mode 0: A an output, B an input

CNT0    = 08H                   ; 8253 counter 0
PITCTL  = 0BH                   ; 8253 control word
PITMODE = 36H                   ; counter 0, low byte then high byte, mode 3, binary
DIVISOR = 15360.                ; 1.536 MHz / 15360 = 100 Hz
TICKS   = 100.                  ; ticks in a second

PICA0   = 10H                   ; 8259 with A0 = 0: ICW1, OCW2
PICA1   = 11H                   ; 8259 with A0 = 1: ICW2, OCW1
ICW1    = 16H                   ; edge triggered, CALLs 4 bytes apart, one 8259, no ICW4;
                                ; bits 7-5: A7-A5 of the table (0 here)
ICW2    = 21H                   ; A15-A8 of the table: it starts at 2100H
OCW1    = 0FEH                  ; every IR masked but IR0
EOI     = 20H                   ; OCW2: non-specific end of interrupt

        .ABS
        . = 2000H               ; the lab board's RAM

START:  LXI SP,STACK
        MVI A,PPIMODE
        OUT PPICTL
        XRA A
        STA SECS
        OUT LEDS                ; all dark
        MVI A,TICKS
        STA LEFT
        MVI A,ICW1
        OUT PICA0
        MVI A,ICW2
        OUT PICA1
        MVI A,OCW1
        OUT PICA1
        MVI A,PITMODE
        OUT PITCTL
        MVI A,L(DIVISOR)
        OUT CNT0
        MVI A,H(DIVISOR)
        OUT CNT0                ; the square wave starts
        EI
IDLE:   HLT                     ; nothing to do between ticks
        JMP IDLE

; A hundredth of a second has passed.
TICK:   PUSH AF
        LDA LEFT
        DCR A
        JNZ TICK1
        LDA SECS                ; a whole second
        INR A
        STA SECS
        OUT LEDS
        MVI A,TICKS
TICK1:  STA LEFT
        MVI A,EOI               ; IR0 is served: the 8259 may interrupt again
        OUT PICA0
        POP AF
        EI
        RET

SECS:   .BYTE 0                 ; seconds so far
LEFT:   .BYTE 0                 ; ticks left in this second

        . = 2100H               ; the 8259's table: IR0's entry first, 4 bytes each
        JMP TICK

        . = . + 10H             ; room for the stack
STACK   = .
        .END START
