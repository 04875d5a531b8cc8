; the first byte of CALL completes the hex line
        .BYTE 1,2,3,4,5,6,7,8,9,10.,11.,12.,13.,14.,15.
        CALL 1234H
        .END
