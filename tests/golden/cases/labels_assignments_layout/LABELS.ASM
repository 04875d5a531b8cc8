; labels, assignments, comments and layout
L1: L2: NOP
ALONE:
WITHC:  ; label and comment

COUNT = 3
STEP = 2
COUNT = COUNT + STEP
	MVI	B,COUNT	; tabs are kept in the listing
. = 10
HERE: .BYTE 1, 2

NOP NOP
.REL
RSTART: NOP
. = . + 4
RLAB: .WORD RLAB
.ABS
. = RLAB
AFTER: NOP
.END
