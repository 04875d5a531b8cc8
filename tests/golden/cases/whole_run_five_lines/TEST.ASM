; TEST
        .ABS
 START: MVI A,10
        JMP START
        .END
