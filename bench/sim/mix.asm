; The simulator's benchmark program: a loop over a mix of every group of
; 8080 instructions (moves, loads and stores, arithmetic and logic with
; registers, memory and immediates, increments, 16-bit arithmetic, DAA,
; rotates, the stack, calls and returns, restarts, taken and untaken
; jumps, I/O) run 2,560,000 times: 199.7 million instructions and
; 1.53 billion T-states on the 8080.
;
; The program is one block from 0000H with no gaps, so that the hex file's
; byte stream is the memory image.

OUTER   = 40.                   ; rounds
INNER   = 64000.                ; iterations of the body in each round

        .ABS
        JMP START               ; 0000H
        NOP                     ; 0003H to 0007H: RST 1 lands at 0008H
        NOP
        NOP
        NOP
        NOP
        RET                     ; 0008H: the RST 1 handler

START:  LXI SP,STACK
        MVI D,OUTER
ROUND:  LXI BC,INNER
BODY:   PUSH BC
        PUSH DE
        ; moves and immediates
        MVI A,35H
        MOV B,A
        MOV C,B
        MVI E,0C7H
        MOV H,E
        MOV L,C
        ; loads and stores
        LXI HL,DATA
        MOV M,A
        MOV E,M
        INX HL
        MVI M,12H
        LDA DATA
        STA DATA+2
        LHLD DATA
        SHLD DATA+4
        LXI DE,DATA+1
        LDAX DE
        STAX DE
        XCHG
        ; arithmetic and logic
        ADD B
        ADC C
        SUB E
        SBB L
        ANA H
        XRA D
        ORA B
        CMP C
        ADD M
        SUB M
        ADI 27H
        ACI 01H
        SUI 11H
        SBI 02H
        ANI 7FH
        XRI 55H
        ORI 80H
        CPI 0C0H
        DAA
        INR A
        DCR B
        INR M
        DCR M
        ; 16-bit arithmetic
        INX DE
        DCX HL
        DAD BC
        DAD SP
        ; rotates and the carry
        RLC
        RRC
        RAL
        RAR
        CMA
        STC
        CMC
        ; stack, calls, restarts
        PUSH HL
        PUSH AF
        POP AF
        XTHL
        POP HL
        CALL SUB1
        RST 1
        ; jumps: one taken, one not
        XRA A
        JZ TAKEN
        HLT
TAKEN:  JNZ BODY                ; never: Z is set
        CNZ SUB1                ; not taken either
        ; I/O
        OUT 10H
        IN 11H
        ; the counters
        POP DE
        POP BC
        DCX BC
        MOV A,B
        ORA C
        JNZ BODY
        DCR D
        JNZ ROUND
        HLT

SUB1:   LXI HL,SUB2
        PCHL                    ; jumps to SUB2, which returns for SUB1
SUB2:   RNZ                     ; returns here when Z is clear
        RET                     ; and here when it is set

DATA:   .BYTE 0,0,0,0,0,0
        .BYTE 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
        .BYTE 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
STACK   = . + 32.
        .END START
