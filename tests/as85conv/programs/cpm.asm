; CP/M dialect: labels without colons, a label alone on its line, '$' as a
; separator inside names and numbers, an instruction in parentheses for its code.
        ORG     100H
BDOS    EQU     0005H
START   MVI     C,9                     ; expect 0100: 0E 09
        LXI     D,MSG$TEXT              ; expect 0102: 11 0B 01
        CALL    BDOS                    ; expect 0105: CD 05 00
        JMP     0                       ; expect 0108: C3 00 00
MSG$TEXT
        DB      'OK$'                   ; expect 010B: 4F 4B 24
        DW      0FF$FFH                 ; expect 010E: FF FF
        CPI     (DI)                    ; expect 0110: FE F3
        CPI     (EI)                    ; expect 0112: FE FB
        MVI     A,(RET)                 ; expect 0114: 3E C9
        END
