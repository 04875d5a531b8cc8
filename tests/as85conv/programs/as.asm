; AS dialect: labels in column 1 named as instructions and registers, its
; operators with their own precedence, 0x and $ numbers, escapes, a string
; equate, db ?, PORT, TRUE and FALSE, a macro.
        cpu     8085
        relaxed on
        org     0x100
CONSOLE port    $10
CR      equ     13
NL      equ     "\r\n"
IN:     in      CONSOLE                 ; expect 0100: DB 10
        ani     0x7F & ~0x20            ; expect 0102: E6 5F
        cpi     1+2<<3                  ; expect 0104: FE 11
        jnz     SPACE                   ; expect 0106: C2 15 01
OUT     out     CONSOLE                 ; expect 0109: D3 10
        mvi     a,TRUE+TRUE             ; expect 010B: 3E 02
        lxi     sp,STACK                ; expect 010D: 31 28 01
CP      cpi     ' '                     ; expect 0110: FE 20
        jmp     CP                      ; expect 0112: C3 10 01
SPACE   db      "OK",NL,0               ; expect 0115: 4F 4B 0D 0A 00
        db      "\e[H\\"                ; expect 011A: 1B 5B 48 5C
        dw      PSW,1<<16>>8            ; expect 011E: 22 01 00 01
PSW     db      -1,~0 & 0xFF            ; expect 0122: FF FF
SP      dw      SP                      ; expect 0124: 24 01
        db      ?,?
STACK   equ     $
        if      CR = 13
        db      1                       ; expect 0128: 01
        else
        db      2
        endif
        if      (CR = 13) && (FALSE || !FALSE)
        db      3                       ; expect 0129: 03
        endif
putc    macro   char
        mvi     c,char
        call    5
        endm
        putc    'A'                     ; expect 012A: 0E 41 CD 05 00
        end     IN
