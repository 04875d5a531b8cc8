; A monitor for the SDK-85 kit: the keypad, the six-digit display, and
; four commands to put a program into RAM, look at it, run it and walk
; through it an instruction at a time.
;
; The board, as this program sees it:
;   0000H-07FFH  this ROM (the 8355)
;   1800H        8279 data: the FIFO's key codes read, display RAM written
;   1900H        8279 command (written) and FIFO status (read)
;   2000H-20FFH  RAM (the 8155); its registers at ports 20H-25H
;   TRAP         the 8155's TIMER OUT, its timer counting the 3.072 MHz clock
;   RST 5.5      the 8279's IRQ (a key in the FIFO)
;   RST 7.5      the VECT INTR key
; The 8279 reports a key as its scan line * 8 + return line: the hex keys
; are 00H-0FH, EXEC 10H, NEXT 11H, GO 12H, SUBST MEM 13H, EXAM REG 14H,
; SINGLE STEP 15H. Display RAM bytes 0-3 are the address field, 4-5 the
; data field; a byte's bits from bit 0 light the segments e, f, g, the
; point, a, b, c, d.
;
; RAM:
;   2000H-20BFH  the user's; the user's stack starts at 20C0H (SP after reset)
;   20C0H-20C8H  three jumps the interrupts go through: RST 5.5 at 20C0H,
;                RST 6.5 at 20C3H, RST 7.5 at 20C6H. Reset makes each a
;                jump back into the monitor; a program that takes an
;                interrupt writes its own JMP there before it enables it.
;   20C9H        the 8155 command that SINGLE STEP writes to start the
;                timer: its bits 5-0 set the ports (0 at reset: all inputs),
;                so a program that uses the 8155's ports can be stepped
;                with them as it set them, once this byte says so
;   20CAH-20FFH  the monitor's: the user's registers, its variables, its stack
;
; Using it. After reset the display shows "- 80 85"; after a command
; ends, a "-" at the left. A lit point marks the field the hex keys type
; into: the first hex key clears the field, each key moves its digits left
; and comes in at the right. A command key where a command does not take
; it starts that command.
;   SUBST MEM   The address field shows the last address used. NEXT
;               shows the byte there in the data field; type a new one,
;               NEXT stores it and shows the next address. EXEC stores
;               the byte and ends. A byte not retyped is not written.
;   EXAM REG    Then a register key: A B C D E F (F the flags) name
;               themselves, 1 is I (the interrupt masks and enable, as RIM
;               gives them), 2 is H, 3 is L, 4 is SP and 5 is PC (the
;               high byte first). The address field shows the register's
;               name (I shows as 1, S as 5), the data field its value; type
;               a new one; NEXT stores it and shows the next register in
;               the order A B C D E F I H L SPH SPL PCH PCL; EXEC stores
;               and ends.
;   GO          The address field shows the PC; EXEC runs the program
;               there with the registers as they were saved or set. The
;               display goes dark.
;   SINGLE STEP The address field shows the PC, the data field the byte
;               there. NEXT runs one instruction and shows the next PC and
;               its byte; EXEC ends, and GO goes on from there.
;   VECT INTR   While a program runs with interrupts enabled and RST 7.5
;               unmasked (as reset leaves I, 0BH), stops it as RST 1 does.
; A program returns to the monitor with RST 1 (or any RST 1-7): the
; registers are saved and the display shows the PC after the RST and the
; byte there.
;
; Single step: TRAP comes from the 8155's TIMER OUT, which rises at the
; terminal count of the timer. The monitor starts the timer and then runs
; a fixed sequence of instructions back into the program, so that the
; rising edge falls during the first instruction of the program, and TRAP
; is taken as soon as that instruction ends.

; The 8279
KDATA   = 1800H
KCMD    = 1900H
KMODE   = 00H                   ; 8 digits left entry, encoded keyboard, 2-key lockout
KCLOCK  = 3FH                   ; prescaler 31: 3.072 MHz / 31, the 100 kHz the chip wants
KCLEAR  = 0D1H                  ; clear all: display RAM 00H (dark), FIFO empty
KRDFIF  = 40H                   ; the next data read is the FIFO's
KWRDSP  = 90H                   ; write the display from byte 0, auto-increment
KDU     = 80H                   ; status: display unavailable (a clear going on)
KCOUNT  = 07H                   ; status: characters in the FIFO

; The keys
KEXEC   = 10H
KNEXT   = 11H
KGO     = 12H
KSUBST  = 13H
KEXAM   = 14H
KSTEP   = 15H

; The 8155
TCMD    = 20H                   ; command register
TLOW    = 24H                   ; count length, low byte
THIGH   = 25H                   ; count length, high 6 bits; M2 M1 in bits 7-6
TSTART  = 0C0H                  ; command bits 7-6, TM2 TM1 = 11: START

; From the end of the OUT that starts the timer to the first state of the
; program's instruction, GOTAIL and the trampoline take 102 states (see
; the counts beside them). The terminal count two states later falls
; inside that instruction, whichever it is: none takes fewer than four.
STEPCNT = 104.

; The segments
SE      = 01H
SF      = 02H
SG      = 04H
DP      = 08H
SA      = 10H
SB      = 20H
SC      = 40H
SD      = 80H

; RAM
USRRAM  = 2000H
USRSTK  = 20C0H
VEC55   = 20C0H
VEC65   = 20C3H
VEC75   = 20C6H
SCMD    = 20C9H                 ; 8155 command for SINGLE STEP
ADDR    = 20CAH                 ; SUBST MEM's address
ENTRY   = 20CCH                 ; where the monitor goes on once registers are saved
TRAMP   = 20CEH                 ; EI or DI, then JMP to the user's PC: 4 bytes
SAVE    = 20D2H                 ; the user's registers, in the order POP wants them:
UE      = SAVE
UD      = SAVE+1
UC      = SAVE+2
UB      = SAVE+3
UAF     = SAVE+4                ; F, then A
UF      = SAVE+4
UA      = SAVE+5
UHL     = SAVE+6                ; L, then H
UL      = SAVE+6
UH      = SAVE+7
USP     = SAVE+8
USPL    = SAVE+8
USPH    = SAVE+9
UPC     = SAVE+10.
UPCL    = SAVE+10.
UPCH    = SAVE+11.
UI      = SAVE+12.              ; RIM's bits 3-0: IE, M7.5, M6.5, M5.5
SAVLEN  = 13.
DBUF    = SAVE+SAVLEN           ; the six display bytes
MSTACK  = 2100H                 ; the monitor's stack, below the top of RAM
UIINIT  = 0BH                   ; IE, RST 7.5 unmasked, 6.5 and 5.5 masked

        .ABS
        . = 0
RESET:  LXI SP,MSTACK           ; RESET and RST 0
        JMP COLD
        . = 08H
        JMP BRKIN               ; RST 1
        . = 10H
        JMP BRKIN               ; RST 2
        . = 18H
        JMP BRKIN               ; RST 3
        . = 20H
        JMP BRKIN               ; RST 4
        . = 24H
        JMP TRAPIN              ; TRAP
        . = 28H
        JMP BRKIN               ; RST 5
        . = 2CH
        JMP VEC55               ; RST 5.5
        . = 30H
        JMP BRKIN               ; RST 6
        . = 34H
        JMP VEC65               ; RST 6.5
        . = 38H
        JMP BRKIN               ; RST 7
        . = 3CH
        JMP VEC75               ; RST 7.5

; ---- Reset
        . = 40H
COLD:   MVI A,KCLOCK
        STA KCMD
        MVI A,KMODE
        STA KCMD
        MVI A,KCLEAR
        STA KCMD
WAITDU: LDA KCMD                ; the display takes no byte until the clear is done
        ANI KDU
        JNZ WAITDU
        LXI HL,VEC55            ; each interrupt's jump back into the monitor
        MVI B,3
VINIT:  MVI M,0C3H              ; JMP
        INX HL
        MVI M,L(VECTIN)
        INX HL
        MVI M,H(VECTIN)
        INX HL
        DCR B
        JNZ VINIT
        LXI HL,SAVE             ; the user's registers: 0, but SP, PC and I
        MVI B,SAVLEN
        XRA A
ZINIT:  MOV M,A
        INX HL
        DCR B
        JNZ ZINIT
        STA SCMD
        LXI HL,USRSTK
        SHLD USP
        LXI HL,USRRAM
        SHLD UPC
        SHLD ADDR
        MVI A,UIINIT
        STA UI
        LXI HL,SIGNON
        CALL SHOWTX

; ---- Commands
MAIN:   LXI SP,MSTACK
        CALL GETKEY
CMD:    LXI SP,MSTACK           ; A: the key
        CPI KSUBST
        JZ SUBST
        CPI KEXAM
        JZ EXAM
        CPI KGO
        JZ GO
        CPI KSTEP
        JZ STEP
        LXI HL,PROMPT           ; EXEC, NEXT or a hex key: nothing to do
        CALL SHOWTX
        JMP MAIN

; SUBST MEM: the address, then a byte at a time.
SUBST:  CALL BLANKD
        LHLD ADDR
        MVI E,0
        CALL EDIT
        CPI KNEXT
        JNZ CMD
SUBYTE: SHLD ADDR
        CALL PUTADR
        PUSH HL
        MOV L,M
        MVI E,4
        CALL EDIT
        MOV B,A                 ; the key
        MOV A,L                 ; the byte
        POP HL
        INR C                   ; typed?
        DCR C
        JZ SUKEY
        MOV M,A
SUKEY:  MOV A,B
        CPI KNEXT
        JNZ CMD
        INX HL
        JMP SUBYTE

; EXAM REG: a register key, then a register at a time.
EXAM:   LXI HL,EXMSG
        CALL SHOWTX
EXKEY:  CALL GETKEY
        CPI KEXEC
        JNC CMD
        LXI HL,REGS
        MVI B,REGCNT
EXFIND: CMP M
        JZ EXSHOW
        LXI DE,REGLEN
        DAD DE
        DCR B
        JNZ EXFIND
        JMP EXKEY               ; no register on this key
EXSHOW: PUSH HL                 ; the register's row
        INX HL
        LXI DE,DBUF             ; its name in the address field
        MVI B,4
EXNAME: MOV A,M
        STAX DE
        INX HL
        INX DE
        DCR B
        JNZ EXNAME
        MOV L,M                 ; its place in the save area
        MVI H,H(SAVE)
        PUSH HL
        MOV L,M
        MVI E,4
        CALL EDIT
        MOV B,A
        MOV A,L
        POP HL
        INR C
        DCR C
        JZ EXNEXT
        MOV M,A
EXNEXT: POP HL
        MOV A,B
        CPI KNEXT
        JNZ CMD
        LXI DE,REGLEN           ; the next row; after PCL, A again
        DAD DE
        MOV A,L
        CPI L(REGEND)
        JNZ EXSHOW
        MOV A,H
        CPI H(REGEND)
        JNZ EXSHOW
        LXI HL,REGS
        JMP EXSHOW

; GO: the address, then EXEC.
GO:     CALL BLANKD
        LHLD UPC
        MVI E,0
        CALL EDIT
        CPI KEXEC
        JNZ CMD
        SHLD UPC
        LXI HL,DARK
        CALL SHOWTX
        CALL PREP
        JMP GOTAIL

; SINGLE STEP: the address, then NEXT for each instruction.
STEP:   LHLD UPC
STEPSH: MOV A,M                 ; the byte at the PC beside it
        CALL PUTDAT
        MVI E,0
        CALL EDIT
        CPI KNEXT
        JNZ CMD
        SHLD UPC
        CALL PREP
        MVI A,L(STEPCNT)
        OUT TLOW
        MVI A,H(STEPCNT)        ; M2 M1 = 00: one square wave, then the timer stops
        OUT THIGH
        LDA SCMD
        ANI 3FH
        ORI TSTART
        OUT TCMD                ; the count starts here
GOTAIL: LXI SP,SAVE             ; 10 states
        POP DE                  ; 10
        POP BC                  ; 10
        POP AF                  ; 10
        LHLD USP                ; 16
        SPHL                    ; 6
        LHLD UHL                ; 16
        JMP TRAMP               ; 10, then EI or DI 4 and JMP 10

; After a step: the next PC and its byte.
STEPPED: LHLD UPC
        JMP STEPSH

; After a break: the PC and its byte, and the next command.
VECTED: LDA UI                  ; a hardware interrupt was taken: IE was on
        ORI 08H
        STA UI
BREAK:  LHLD UPC
        CALL PUTADR
        MOV A,M
        CALL PUTDAT
        CALL SHOW
        JMP MAIN

; PREP readies the return into the program: the interrupt masks from I
; (and a VECT INTR pressed meanwhile forgotten), and the trampoline: EI or
; DI as I's IE bit says, and a JMP to the user's PC.
PREP:   LDA UI
        ANI 07H
        ORI 18H                 ; MSE: set the masks; R7.5: reset RST 7.5's latch
        SIM
        LDA UI
        ANI 08H
        MVI A,0F3H              ; DI
        JZ PREP1
        MVI A,0FBH              ; EI
PREP1:  STA TRAMP
        MVI A,0C3H              ; JMP
        STA TRAMP+1
        LHLD UPC
        SHLD TRAMP+2
        RET

; ---- Into the monitor from the program: TRAP, an RST, an interrupt.
; Each keeps HL and says where the monitor goes on; SAVEIT keeps the rest.
BRKIN:  SHLD UHL
        LXI HL,BREAK
        JMP SAVEIT
TRAPIN: SHLD UHL
        LXI HL,STEPPED
        JMP SAVEIT
VECTIN: SHLD UHL
        LXI HL,VECTED
SAVEIT: SHLD ENTRY
        POP HL                  ; the return address the interrupt pushed
        SHLD UPC
        PUSH AF                 ; into the two bytes it took
        POP HL
        SHLD UAF
        LXI HL,0
        DAD SP                  ; SP as it was before the interrupt
        SHLD USP
        LXI SP,UAF              ; B, C, D, E below F and A
        PUSH BC
        PUSH DE
        LXI SP,MSTACK
        RIM                     ; after a TRAP, IE as it was before it
        ANI 0FH
        STA UI
        LHLD ENTRY
        PCHL

; ---- Keys and display

; GETKEY waits for a key and returns its code in A.
GETKEY: LDA KCMD
        ANI KCOUNT
        JZ GETKEY
        MVI A,KRDFIF
        STA KCMD
        LDA KDATA
        ANI 3FH                 ; the scan and return lines; SHIFT and CNTL are not keys here
        RET

; EDIT lets the hex keys change the field under entry: E = 0 the address
; field with the value in HL, E = 4 the data field with the value in L.
; It returns at the first other key: its code in A, the value in HL, and
; C not 0 when a hex key was typed. Uses B and D.
EDIT:   MVI C,0
EDSHOW: PUSH DE
        MOV A,E
        ORA A
        JNZ EDDATA
        CALL PUTADR
        LXI DE,DBUF+3
        JMP EDPNT
EDDATA: MOV A,L
        CALL PUTDAT
        LXI DE,DBUF+5
EDPNT:  LDAX DE                 ; the point on the field's last digit
        ORI DP
        STAX DE
        POP DE
        CALL SHOW
        CALL GETKEY
        CPI KEXEC
        RNC
        MOV B,A
        MOV A,C
        ORA A
        JNZ EDSHFT
        INR C                   ; the first hex key clears the field
        LXI HL,0
        MOV A,E
        ORA A
        JNZ EDSHFT
        STA DBUF+4              ; and a new address has no byte shown yet
        STA DBUF+5
EDSHFT: DAD HL
        DAD HL
        DAD HL
        DAD HL
        MOV A,L
        ORA B
        MOV L,A
        MOV A,E
        ORA A
        JZ EDSHOW
        MVI H,0                 ; two digits in the data field
        JMP EDSHOW

; PUTADR puts HL's four digits into the address field, PUTDAT A's two
; into the data field. Use A, B, DE.
PUTADR: LXI DE,DBUF
        MOV A,H
        CALL HEX2
        MOV A,L
        JMP HEX2
PUTDAT: LXI DE,DBUF+4

; HEX2 puts the segments of A's two digits at DE; DE ends past them.
; Uses B.
HEX2:   MOV B,A
        RRC
        RRC
        RRC
        RRC
        CALL HEX1
        MOV A,B
HEX1:   ANI 0FH
        PUSH HL
        LXI HL,SEGS
        ADD L
        MOV L,A
        MVI A,0
        ADC H
        MOV H,A
        MOV A,M
        POP HL
        STAX DE
        INX DE
        RET

; BLANKD darkens the data field.
BLANKD: XRA A
        STA DBUF+4
        STA DBUF+5
        RET

; SHOWTX copies the six bytes at HL into the display.
SHOWTX: LXI DE,DBUF
        MVI B,6
STX1:   MOV A,M
        STAX DE
        INX HL
        INX DE
        DCR B
        JNZ STX1

; SHOW writes the six display bytes into the 8279's display RAM. Keeps
; HL and BC.
SHOW:   PUSH HL
        PUSH BC
        MVI A,KWRDSP
        STA KCMD
        LXI HL,DBUF
        MVI B,6
SHOW1:  MOV A,M
        STA KDATA
        INX HL
        DCR B
        JNZ SHOW1
        POP BC
        POP HL
        RET

; ---- Tables

; The hex digits' segments.
SEGS:   .BYTE SA+SB+SC+SD+SE+SF         ; 0
        .BYTE SB+SC                     ; 1
        .BYTE SA+SB+SG+SE+SD            ; 2
        .BYTE SA+SB+SG+SC+SD            ; 3
        .BYTE SF+SG+SB+SC               ; 4
        .BYTE SA+SF+SG+SC+SD            ; 5
        .BYTE SA+SF+SG+SE+SD+SC         ; 6
        .BYTE SA+SB+SC                  ; 7
        .BYTE SA+SB+SC+SD+SE+SF+SG      ; 8
        .BYTE SA+SB+SC+SD+SF+SG         ; 9
        .BYTE SA+SB+SC+SE+SF+SG         ; A
        .BYTE SC+SD+SE+SF+SG            ; b
        .BYTE SA+SD+SE+SF               ; C
        .BYTE SB+SC+SD+SE+SG            ; d
        .BYTE SA+SD+SE+SF+SG            ; E
        .BYTE SA+SE+SF+SG               ; F

; Whole displays: address field, then data field.
SIGNON: .BYTE SG,0,SA+SB+SC+SD+SE+SF+SG,SA+SB+SC+SD+SE+SF       ; "- 80"
        .BYTE SA+SB+SC+SD+SE+SF+SG,SA+SF+SG+SC+SD               ; "85"
PROMPT: .BYTE SG,0,0,0,0,0                                      ; "-"
EXMSG:  .BYTE 0,0,0,DP,0,0                                      ; a register key, please
DARK:   .BYTE 0,0,0,0,0,0

; The registers EXAM REG shows: the key that names one (FFH: none), its
; name in the address field, its place in the save area.
LA      = SA+SB+SC+SE+SF+SG
LB      = SC+SD+SE+SF+SG
LC      = SA+SD+SE+SF
LD      = SB+SC+SD+SE+SG
LE      = SA+SD+SE+SF+SG
LF      = SA+SE+SF+SG
LH      = SB+SC+SE+SF+SG
LI      = SB+SC
LL      = SD+SE+SF
LP      = SA+SB+SE+SF+SG
LS      = SA+SF+SG+SC+SD
REGLEN  = 6
REGS:   .BYTE 0AH,0,0,0,LA,L(UA)
        .BYTE 0BH,0,0,0,LB,L(UB)
        .BYTE 0CH,0,0,0,LC,L(UC)
        .BYTE 0DH,0,0,0,LD,L(UD)
        .BYTE 0EH,0,0,0,LE,L(UE)
        .BYTE 0FH,0,0,0,LF,L(UF)
        .BYTE 01H,0,0,0,LI,L(UI)
        .BYTE 02H,0,0,0,LH,L(UH)
        .BYTE 03H,0,0,0,LL,L(UL)
        .BYTE 04H,0,LS,LP,LH,L(USPH)
        .BYTE 0FFH,0,LS,LP,LL,L(USPL)
        .BYTE 05H,0,LP,LC,LH,L(UPCH)
        .BYTE 0FFH,0,LP,LC,LL,L(UPCL)
REGEND:
REGCNT  = (REGEND-REGS)/REGLEN

        .END RESET
