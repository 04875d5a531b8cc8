; Memory fill and block move.
;
; Fills a buffer with blanks, then copies a text into it. It shows the two
; usual ways to end a loop over memory on the 8085: compare the address with
; the end address (the fill), or count a 16-bit length down to zero (the
; move).

FILLER  = ' '                   ; a character constant: the blank, 20H

        .ABS
        . = 2000H               ; first address of the kit's user RAM

START:  LXI SP,STACK

; Fill: write FILLER into every byte from BUFFER up to, not including,
; BUFEND. H( ) and L( ) take the high and the low byte of an address, so
; the end test compares L first and H only when L matches.
        LXI HL,BUFFER
        MVI E,FILLER
FILL:   MOV M,E
        INX HL
        MOV A,L
        CPI L(BUFEND)
        JNZ FILL
        MOV A,H
        CPI H(BUFEND)
        JNZ FILL

; Move: copy TXTLEN bytes from TEXT to the start of the buffer.
        LXI HL,TEXT             ; from
        LXI DE,BUFFER           ; to
        LXI BC,TXTLEN           ; how many
        CALL MOVE
        HLT

; MOVE copies BC bytes from (HL) on to (DE) on, lowest address first, so
; the destination may overlap the source only if it lies below it.
MOVE:   MOV A,B                 ; BC = 0: nothing to copy
        ORA C
        RZ
MLOOP:  MOV A,M
        STAX DE
        INX HL
        INX DE
        DCX BC                  ; DCX sets no flags: test BC = 0 by hand,
        MOV A,B                 ; with the OR of its two halves
        ORA C
        JNZ MLOOP
        RET

TEXT:   .ASCII "Hello, 8085"    ; every character between the quotes
TXTLEN  = . - TEXT              ; 11 bytes: let the assembler count them

; Data space. Assigning to "." moves the location counter without writing
; bytes, so none of this is in the hex file: the program must clear it.
        .PAGE                   ; on to the next page boundary, 2100H
BUFFER  = .
        . = . + 32.             ; 32 (decimal) bytes of buffer
BUFEND  = .
        . = . + 40H             ; room for the stack, which grows downwards
STACK   = .
        .END START
