A = 5
B = A*3+(A-1)/2
C = H(1234H)+L(1234H)
D = 10#+17Q+99.+0FFH
E = -1
F = .
        .BYTE A,B,C,D,E,F,'x','''
        .END
