; Adding two 16-bit numbers: a lab exercise with its marking command.
;
; The numbers stand in memory at FIRST and SECOND, each a word with its low
; byte first, as the 8085 stores words; the sum goes to TOTAL. LHLD and SHLD
; move a word between memory and HL, XCHG parks the first one in DE, and DAD
; adds DE to HL (a carry out of bit 15 sets CY and is otherwise lost).
;
; A teacher checks it without reading it (see the simulator's chapter):
;   as85sim -q --set FIRST:W=0100H --set SECOND:W=5EH --expect TOTAL:W=015EH PROG.LST

        .ABS
        . = 2000H               ; where the trainer kit loads user programs

START:  LHLD FIRST              ; HL = the first number
        XCHG                    ; ... kept in DE
        LHLD SECOND             ; HL = the second number
        DAD DE                  ; HL = HL + DE
        SHLD TOTAL
        HLT

        . = 2050H               ; the data, where the lab sheet puts it
FIRST:  .WORD 0
SECOND: .WORD 0
TOTAL:  .WORD 0
        .END START
