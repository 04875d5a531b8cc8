        NOP
        .END
