// Lines of each dialect with the class each of their tokens must take,
// worked out from the dialects' rules (the reference's chapters on names,
// numbers, character constants, directives; the converter's on the Intel
// style).
// [line, [token, scope]...]: a token is found by its text, the first one
// after the token before it.
export const as85Lines = [
  ['START:  LXI SP,STACK+2 ; set up', [['START', 'entity.name.function.label'], [':', 'punctuation.separator.label'],
    ['LXI', 'keyword.mnemonic'], ['SP', 'variable.language.register.pair'], ['STACK', 'variable.other.symbol'],
    ['+', 'keyword.operator.arithmetic'], ['2', 'constant.numeric.hex'], ['; set up', 'comment.line.semicolon']]],
  // Any number of labels, blanks before the colon; mnemonics in any case.
  ['L1: L2 : mvi a,0FFH', [['L1', 'entity.name.function.label'], ['L2', 'entity.name.function.label'],
    ['mvi', 'keyword.mnemonic'], ['a', 'variable.language.register'], ['0FFH', 'constant.numeric.hex']]],
  // Only MVI's first operand is a register: B after the comma is a name.
  ['        MVI A,B', [['A', 'variable.language.register'], ['B', 'variable.other.symbol']]],
  // MOV names two registers, with or without its comma.
  ['        MOV A B', [['A', 'variable.language.register'], ['B', 'variable.language.register']]],
  ['        MOV M,E', [['M', 'variable.language.register'], ['E', 'variable.language.register']]],
  // Each pair instruction takes its own pairs: PUSH takes AF, not SP; LDAX
  // only BC and DE.
  ['        PUSH AF', [['AF', 'variable.language.register.pair']]],
  ['        PUSH SP', [['SP', 'variable.other.symbol']]],
  ['        DAD SP', [['SP', 'variable.language.register.pair']]],
  ['        LDAX HL', [['HL', 'variable.other.symbol']]],
  ['        LDAX DE', [['DE', 'variable.language.register.pair']]],
  // Intel's pair names are no pairs here.
  ['        LXI H,0', [['H', 'variable.other.symbol']]],
  // A name with a dot is one name, not a mnemonic; seven letters are never one.
  ['MOV.X:  MOV.X', [['MOV.X', 'entity.name.function.label'], ['MOV.X', 'variable.other.symbol']]],
  ['        MOVABLE', [['MOVABLE', 'variable.other.symbol']]],
  ['        CPE CP', [['CPE', 'keyword.mnemonic'], ['CP', 'variable.other.symbol']]],
  // Radix suffixes in upper case only; the digits are hex digits.
  ['        .BYTE 12., 17Q, 101#, 1B, 0ffH', [['.BYTE', 'keyword.other.directive'], ['12.', 'constant.numeric.decimal'],
    ['17Q', 'constant.numeric.octal'], ['101#', 'constant.numeric.binary'], ['1B', 'constant.numeric.hex'],
    ['0ffH', 'constant.numeric.hex']]],
  ['        .BYTE 10h, FFH, 12.5, 0X12', [['10', 'constant.numeric.hex'], ['h', 'variable.other.symbol'],
    ['FFH', 'variable.other.symbol'], ['12.', 'constant.numeric.decimal'], ['5', 'constant.numeric.hex'],
    ['0', 'constant.numeric.hex'], ['X12', 'variable.other.symbol']]],
  // 'c' is one character, as written: ';' starts no comment, ''' is a quote.
  ["        .BYTE ';', ''', 'A", [["';'", 'string.quoted.single'], ["'''", 'string.quoted.single'],
    ["'A", 'invalid.illegal.unclosed']]],
  ["        CPI 'AB'", [["'A", 'invalid.illegal.unclosed'], ['B', 'variable.other.symbol'], ["'", 'invalid.illegal.unclosed']]],
  // .ASCII takes any delimiter but a blank, ';' included; unclosed, it runs to the line's end.
  ['        .ASCII ;a b; ; note', [['.ASCII', 'keyword.other.directive'], [';', 'punctuation.definition.string.begin'],
    ['a b', 'string.quoted.other'], [';', 'punctuation.definition.string.end'], ['; note', 'comment.line.semicolon']]],
  ['        .ascii /abc', [['.ascii', 'keyword.other.directive'], ['/abc', 'invalid.illegal.unclosed']]],
  ['        .ASCII  ', [['.ASCII', 'invalid.illegal.missing-text']]],
  ['        .ASCII.X.', [['.ASCII.X.', 'variable.other.symbol']]],
  // H( ) and L( ) are the byte functions only before a parenthesis.
  ['X = H (1234H) + L(.) - H', [['X', 'entity.name.constant'], ['=', 'keyword.operator.assignment'],
    ['H', 'support.function.byte'], ['(', 'punctuation.parenthesis'], ['L', 'support.function.byte'],
    ['.', 'variable.language.location-counter'], ['H', 'variable.other.symbol']]],
  ['. = .+10.', [['.', 'variable.language.location-counter'], ['=', 'keyword.operator.assignment'],
    ['.', 'variable.language.location-counter'], ['10.', 'constant.numeric.decimal']]],
  ['        .GLOBL PRINT,EXIT', [['.GLOBL', 'keyword.other.directive'], ['PRINT', 'variable.other.symbol']]],
  // A statement that opens with no mnemonic is a list of bytes.
  ['        5, MOV', [['5', 'constant.numeric.hex'], ['MOV', 'variable.other.symbol']]],
  ['        .BYTE 1 @', [['@', 'invalid.illegal.character']]],
  // A form feed or a NUL ends the statement, and the line is read no further.
  ['        NOP\fNOP', [['NOP', 'keyword.mnemonic'], ['\fNOP', 'comment.line.ignored']]],
  ['        MVI A,1\x00;', [['1', 'constant.numeric.hex'], ['\x00;', 'comment.line.ignored']]],
];

export const intelLines = [
  ['BDOS    EQU     0005H', [['BDOS', 'entity.name.constant'], ['EQU', 'keyword.other.directive'], ['0005H', 'constant.numeric.hex']]],
  ['v       defl    3', [['v', 'entity.name.constant'], ['defl', 'keyword.other.directive'], ['3', 'constant.numeric.decimal']]],
  ['PRT     MACRO   X', [['PRT', 'entity.name.function.macro'], ['MACRO', 'keyword.control.macro']]],
  // A label needs no colon before a mnemonic, nor alone on its line.
  ['START   MVI     C,9', [['START', 'entity.name.function.label'], ['MVI', 'keyword.mnemonic'], ['C', 'variable.language.register']]],
  ['MSG$TEXT', [['MSG$TEXT', 'entity.name.function.label']]],
  ['begin:: lxi     h,table', [['begin', 'entity.name.function.label'], ['::', 'punctuation.separator.label'],
    ['h', 'variable.language.register.pair'], ['table', 'variable.other.symbol']]],
  ['        PUSH    PSW', [['PSW', 'variable.language.register.pair']]],
  ['        LDAX    H', [['H', 'variable.other.symbol']]],
  // Radixes by suffix in either case, decimal by default; digits outside the radix are no number.
  ['        DB      10, 0FFH, 17q, 1010B, 1B, 99D, 0FF, 19Q, 0FF$FFH', [['10', 'constant.numeric.decimal'],
    ['0FFH', 'constant.numeric.hex'], ['17q', 'constant.numeric.octal'], ['1010B', 'constant.numeric.binary'],
    ['1B', 'constant.numeric.binary'], ['99D', 'constant.numeric.decimal'], ['0FF', 'invalid.illegal.number'],
    ['19Q', 'invalid.illegal.number'], ['0FF$FFH', 'constant.numeric.hex']]],
  ["        DB      'it''s', \"a;b\", 'open", [["'it''s'", 'string.quoted.other'], ['"a;b"', 'string.quoted.other'],
    ["'open", 'invalid.illegal.unclosed']]],
  ['        MVI     A,HIGH $+2 AND 0FFH', [['HIGH', 'keyword.operator.word'], ['$', 'variable.language.location-counter'],
    ['AND', 'keyword.operator.word']]],
  ['        ORG     100H ; start', [['ORG', 'keyword.other.directive'], ['; start', 'comment.line.semicolon']]],
  ['        IF      DEBUG', [['IF', 'keyword.other.directive'], ['DEBUG', 'variable.other.symbol']]],
  ['        MVI     A,(RET)+(DIX)', [['RET', 'keyword.mnemonic'], ['DIX', 'variable.other.symbol']]],
  ['        PRT     5', [['PRT', 'meta.statement.macro-call']]],
  // In a macro: & joins a parameter to a name, % takes an argument's value, <> hold a list.
  ['LAB&N:  NOP', [['LAB&N', 'entity.name.function.label'], ['NOP', 'keyword.mnemonic']]],
  ['        J&COND  TO', [['J&COND', 'variable.other.symbol'], ['TO', 'variable.other.symbol']]],
  ['        SHOW    %N*10', [['%', 'keyword.operator.macro'], ['N', 'variable.other.symbol']]],
  ['        BYTES   <1,2,3>', [['<', 'keyword.operator.macro'], ['1', 'constant.numeric.decimal'], ['>', 'keyword.operator.macro']]],
  ["        DB      'C &C'", [["'C &C'", 'string.quoted.other']]],
  // The AS assembler's own directives are names here.
  ['PORT    DB      1', [['PORT', 'entity.name.function.label'], ['DB', 'keyword.other.directive']]],
  ['        SWITCH  X', [['SWITCH', 'meta.statement.macro-call']]],
];

export const asLines = [
  // A name in column 1 is a label, colon or not, whatever word it is;
  // elsewhere only a name with a colon is one.
  ['OUT     out     CONSOLE', [['OUT', 'entity.name.function.label'], ['out', 'keyword.mnemonic'], ['CONSOLE', 'variable.other.symbol']]],
  ['IN:     in      0x10', [['IN', 'entity.name.function.label'], [':', 'punctuation.separator.label'], ['in', 'keyword.mnemonic']]],
  ['        LOOP:   nop', [['LOOP', 'entity.name.function.label'], ['nop', 'keyword.mnemonic']]],
  ['SP      dw      SP', [['SP', 'entity.name.function.label'], ['dw', 'keyword.other.directive'], ['SP', 'variable.other.symbol']]],
  ['CONSOLE port    $10', [['CONSOLE', 'entity.name.constant'], ['port', 'keyword.other.directive'], ['$10', 'constant.numeric.hex']]],
  ['COUNT = COUNT+1', [['COUNT', 'entity.name.constant'], ['=', 'keyword.operator.assignment'], ['COUNT', 'variable.other.symbol']]],
  ['        putc    \'A\'', [['putc', 'meta.statement.macro-call']]],
  // Numbers: 0x and $ before hex digits, Intel's suffixes, decimal by default;
  // $ alone is the location counter; a name has no $ . ? or @.
  ['        db      0x7F, 0X1b, $ff, 0FFH, 17Q, 101B, 10, 0x, 0x1FH, $', [['0x7F', 'constant.numeric.hex'],
    ['0X1b', 'constant.numeric.hex'], ['$ff', 'constant.numeric.hex'], ['0FFH', 'constant.numeric.hex'],
    ['17Q', 'constant.numeric.octal'], ['101B', 'constant.numeric.binary'], ['10', 'constant.numeric.decimal'],
    ['0x', 'invalid.illegal.number'], ['0x1FH', 'invalid.illegal.number'], ['$', 'variable.language.location-counter']]],
  ['        dw      A.B, ?', [['A', 'variable.other.symbol'], ['.', 'invalid.illegal.character'], ['?', 'constant.language.undefined']]],
  // C's operators and AS's own; = and <> compare.
  ['        ani     ~(1<<3) & 0x7F | x>>1 ^ 2 # 3', [['~', 'keyword.operator.arithmetic'], ['<<', 'keyword.operator.arithmetic'],
    ['&', 'keyword.operator.arithmetic'], ['|', 'keyword.operator.arithmetic'], ['>>', 'keyword.operator.arithmetic'],
    ['^', 'keyword.operator.arithmetic'], ['#', 'keyword.operator.arithmetic']]],
  ['        if      (X <> 1) && !Y || Z = 2', [['if', 'keyword.other.directive'], ['<>', 'keyword.operator.arithmetic'],
    ['&&', 'keyword.operator.arithmetic'], ['!', 'keyword.operator.arithmetic'], ['||', 'keyword.operator.arithmetic'],
    ['=', 'keyword.operator.arithmetic']]],
  // Backslash escapes in either quote: \" and \' do not close the string, nor ; open a comment.
  ['        db      "a\\"b;c", \'\\\'\', "\\\\" ; end', [['"a\\"b;c"', 'string.quoted.other'], ["'\\''", 'string.quoted.other'],
    ['"\\\\"', 'string.quoted.other'], ['; end', 'comment.line.semicolon']]],
  ['        db      "open\\"', [['"open\\"', 'invalid.illegal.unclosed']]],
  // HIGH( ) and LOW( ) take a byte; MOD and SHL are names here.
  ['        mvi     a,HIGH(x) + lo (x) + MOD + SHL', [['a', 'variable.language.register'], ['HIGH', 'support.function.byte'],
    ['lo', 'support.function.byte'], ['MOD', 'variable.other.symbol'], ['SHL', 'variable.other.symbol']]],
  // Words of the other dialects are names here; AS's own are its directives.
  ['        DEFB    1', [['DEFB', 'meta.statement.macro-call']]],
  ['        switch  x', [['switch', 'keyword.other.directive']]],
];
