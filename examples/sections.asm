; A program in two sections, with names shared with other modules.
;
; The absolute section (.ABS) holds what must stand at fixed addresses: the
; reset entry at 0000H and the RST 7.5 interrupt vector at 003CH. The
; relocatable section (.REL) holds the code that may go anywhere: its
; addresses count from 0 and are offsets, fixed up when the program is
; linked and loaded. Each section keeps its own location counter, so .ABS
; and .REL switch back and forth and each goes on where it stopped.
;
; In the listing a '"' after the address marks a line of the relocatable
; section, and a '"' after the bytes marks a 16-bit operand that must be
; fixed up: relocatable (an offset) or external (0 here, a name defined in
; another module).
;
; The hex file holds the bytes of both sections as one stream, without
; addresses: it suits a loader only for a program in one absolute block.

        .GLOBL  MAIN, TICK      ; defined below: other modules may call them
        .GLOBL  SHOW            ; defined in another module: external here

LEDS    = 21H                   ; an output port: absolute, like any number

        .ABS
RESET:  DI                      ; the 8085 starts at 0000H after reset
        JMP MAIN                ; MAIN is relocatable: its operand is marked
        . = 3CH                 ; the RST 7.5 vector
        JMP TICK

        .REL
MAIN:   LXI SP,STACK
        MVI A,0BH               ; SIM: set the masks (bit 3), unmask RST 7.5
        SIM                     ; only (mask bits 2 to 0 = 011)
        EI
IDLE:   LDA COUNT
        OUT LEDS                ; show the count on the port's LEDs
        CALL SHOW               ; and on the display, through SHOW
        JMP IDLE

; RST 7.5 lands here, through the vector at 003CH.
TICK:   PUSH AF                 ; AF: the accumulator and the flags
        LDA COUNT
        INR A
        STA COUNT
        POP AF
        EI                      ; an interrupt leaves interrupts off
        RET

COUNT:  .BYTE 0
TABLE:  .WORD MAIN, TICK        ; a table of addresses: each one is marked
CODELEN = TABLE - MAIN          ; a distance between two relocatable labels
                                ; is an absolute number
        . = . + 20H             ; room for the stack
STACK   = .
        .END MAIN
