MSG:    .ASCII "Hello, world 8085"
        .END
