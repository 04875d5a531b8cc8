        .ASCII /Hello, world; not a comment/
        .ASCII "unterminated
        .ASCII
        .BYTE 1,2,3,4,5,6,7
        .END
