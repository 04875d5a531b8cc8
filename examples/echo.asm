; An echo on the serial console of the minimax85 board.
;
; The board's 8251 USART has its data register at port 08H and its
; control and status register at 09H; its clocks make 19200 baud. The
; program sets the 8251 up for characters of 8 bits, no parity and one
; stop bit, then sends back each character it receives; after a carriage
; return it sends a line feed as well, so a terminal starts a new line.
;
; After RESET the 8251 waits for a mode word; a program that may find it
; in another state writes three 00H (whatever it waits for, it ends up
; waiting for a command) and then the internal reset command, 40H.

DATA    = 08H
CTRL    = 09H                   ; control words written, status read
MODE    = 4EH                   ; asynchronous: one stop bit, no parity, 8 bits, clock x16
COMMAND = 37H                   ; RTS, error reset, receiver on, DTR, transmitter on
RESET   = 40H                   ; internal reset: the next control word is a mode word
TXRDY   = 01H                   ; status: the transmitter takes a character
RXRDY   = 02H                   ; status: a character has arrived
CR      = 0DH
LF      = 0AH

        .ABS
        . = 8000H               ; the minimax85 board's RAM

START:  LXI SP,STACK
        XRA A
        OUT CTRL
        OUT CTRL
        OUT CTRL
        MVI A,RESET
        OUT CTRL
        MVI A,MODE
        OUT CTRL
        MVI A,COMMAND
        OUT CTRL
ECHO:   CALL GETCH
        CALL PUTCH
        CPI CR
        JNZ ECHO
        MVI A,LF
        CALL PUTCH
        JMP ECHO

; GETCH waits for a character and returns it in A.
GETCH:  IN CTRL
        ANI RXRDY
        JZ GETCH
        IN DATA
        RET

; PUTCH sends A once the transmitter takes it. Keeps A.
PUTCH:  PUSH AF
PUTCH1: IN CTRL
        ANI TXRDY
        JZ PUTCH1
        POP AF
        OUT DATA
        RET

        . = . + 10H             ; room for the stack
STACK   = .
        .END START
