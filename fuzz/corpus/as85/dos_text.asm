LOOP:	MVI	A,1
	dcr a
	jnz loop
	.end
