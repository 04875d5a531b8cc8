; A serial terminal on the 8085's own SOD and SID pins.
;
; The 8085 has a one-bit serial output (SOD) and input (SID) of its own.
; SIM writes SOD: bit 7 of A is the level, taken only when bit 6 (SOE,
; serial output enable) is 1; with bit 3 clear SIM leaves the interrupt
; masks alone. RIM reads SID into bit 7 of A. With a level shifter on the
; two pins, a terminal set to 2400 baud, 8 data bits, no parity and one
; stop bit can talk to the kit: the program makes every bit itself and
; times it with a delay loop ("bit-banging").
;
; A character on the line: the idle line is 1; a start bit, 0; the eight
; data bits, lowest first; a stop bit, 1.
;
; The timing assumes a 3.072 MHz clock (a 6.144 MHz crystal): a bit at
; 2400 baud lasts 3072000 / 2400 = 1280 clock states. One turn of PBIT
; takes 76 states plus 14 for each turn of the delay loop, and
; 76 + 14 * 86 = 1280. Another clock or baud rate needs another BITCNT.

BITCNT  = 86.                   ; delay loop turns for one bit ('.': decimal)
SOE     = 40H                   ; SIM bit 6: serial output enable
SODHI   = 80H                   ; SIM bit 7: SOD level 1

        .ABS
        . = 2000H               ; first address of the kit's user RAM

START:  LXI SP,STACK
        MVI A,SOE+SODHI         ; the idle line is 1
        SIM
        LXI HL,GREET
        CALL PUTS
ECHO:   CALL GETCH              ; send back whatever arrives
        MOV C,A
        CALL PUTCH
        JMP ECHO

; PUTS sends the text at HL up to its 0 byte. Uses A, B, C, D, HL.
PUTS:   MOV A,M
        ORA A                   ; the 0 at the end?
        RZ
        MOV C,A
        CALL PUTCH
        INX HL
        JMP PUTS

; PUTCH sends the character in C. Uses A, B, D; C comes back unchanged.
PUTCH:  MVI A,SOE               ; start bit: SOD 0
        SIM
        CALL BITDLY
        MVI B,8                 ; eight data bits
PBIT:   MOV A,C
        RRC                     ; the next bit into bit 7, where SIM reads SOD;
        MOV C,A                 ; eight turns bring C back where it was
        ANI SODHI               ; only that bit
        ORI SOE
        SIM
        CALL BITDLY
        DCR B
        JNZ PBIT
        MVI A,SOE+SODHI         ; stop bit: SOD 1, and the line stays idle
        SIM
        JMP BITDLY              ; BITDLY's RET returns from PUTCH

; GETCH waits for a character on SID and returns it in A. Uses B, C, D.
GETCH:  RIM                     ; SID in bit 7
        ORA A                   ; the sign flag is bit 7
        JM GETCH                ; still 1: the line is idle
        MVI D,BITCNT/2          ; on to the middle of the start bit
        CALL DELAY
        MVI B,8
GBIT:   CALL BITDLY             ; the middle of the next bit
        RIM
        RAL                     ; SID into the carry
        MOV A,C
        RAR                     ; the carry into bit 7, earlier bits move right
        MOV C,A
        DCR B
        JNZ GBIT
        CALL BITDLY             ; the middle of the stop bit
        MOV A,C
        RET

; BITDLY waits one bit time, less the time of the code around it; DELAY
; waits D turns. Uses D.
BITDLY: MVI D,BITCNT
DELAY:  DCR D                   ; 4 states
        JNZ DELAY               ; 10 states when it jumps
        RET

GREET:  .ASCII "8085 says hello"
        .BYTE 0DH,0AH,0         ; carriage return, line feed, end of text

        . = . + 20H             ; room for the stack: no bytes, only addresses
STACK   = .
        .END START
