; data directives and their continuation lines
        .BYTE 1,2,3
        .BYTE 4,5,6,7
SEVEN:  .BYTE 8,9,0AH,0BH,0CH,0DH,100H
        .WORD 1234H,TEXT+3,-2
        .REL
TEXT:   .ASCII /abcdefg/
        .ASCII ""
        .ASCII 'open
        .ASCII
        .END
