; DOS line ends
        MVI A,5
        NOP        RET
        .END
LATER:  NOP
