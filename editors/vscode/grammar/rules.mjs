// How each dialect's source text divides into tokens, and which class each
// token is: the one description of the two dialects' highlighting. build.mjs
// turns it into TextMate grammars for VS Code; another editor (the
// playground's) can read the same classes, words and patterns.
//
// A dialect is
//   name, scopeName                the language's id and the grammar's scope
//   nameStart, nameChars           what a name starts with and is made of
//   comment                        the character that starts a comment
//   tokens   [class, pattern]      the tokens of an operand: the match that
//                                  starts first wins, the earlier pattern
//                                  of two that start at the same place
//   labelColons                    what follows a label's name
//   statements                     what may open a statement, after labels:
//     {class, words, operands}     a mnemonic or directive from the tables,
//                                  and which of its operands are registers
//                                  or pairs (patterns, by position)
//   otherStatement                 the class of a statement opened otherwise
// and, where the dialect has them: assignment (NAME = e),
// locationAssignment (. = e), delimitedText (.ASCII /text/), definingWords
// (NAME EQU e: [{class, words, columnOne}], columnOne when the name must
// stand in column 1), labelsWithoutColon, and labelsInColumnOne (a name in
// column 1 is a label, whatever word it is; NAME = e only there too).
// The patterns are Oniguruma/JavaScript regular expression sources; words
// are matched in any case, patterns as written.
import { as85Words, converterWords } from './tables.mjs';

// Token classes and the TextMate scope each one takes (the dialect's name is
// appended to the scope: comment.line.semicolon.as85).
export const tokenClasses = {
  comment: 'comment.line.semicolon',
  ignored: 'comment.line.ignored',
  label: 'entity.name.function.label',
  labelColon: 'punctuation.separator.label',
  definedName: 'entity.name.constant',
  macroName: 'entity.name.function.macro',
  assignment: 'keyword.operator.assignment',
  mnemonic: 'keyword.mnemonic',
  directive: 'keyword.other.directive',
  macroWord: 'keyword.control.macro',
  register: 'variable.language.register',
  pair: 'variable.language.register.pair',
  locationCounter: 'variable.language.location-counter',
  hex: 'constant.numeric.hex',
  decimal: 'constant.numeric.decimal',
  octal: 'constant.numeric.octal',
  binary: 'constant.numeric.binary',
  badNumber: 'invalid.illegal.number',
  character: 'string.quoted.single',
  string: 'string.quoted.other',
  stringQuote: 'punctuation.definition.string',
  unclosed: 'invalid.illegal.unclosed',
  missingText: 'invalid.illegal.missing-text',
  byteFunction: 'support.function.byte',
  operatorWord: 'keyword.operator.word',
  operator: 'keyword.operator.arithmetic',
  macroOperator: 'keyword.operator.macro',
  comma: 'punctuation.separator.comma',
  parenthesis: 'punctuation.parenthesis',
  name: 'variable.other.symbol',
  unknown: 'invalid.illegal.character',
  undefinedValue: 'constant.language.undefined',
  dataList: 'meta.statement.data',
  macroCall: 'meta.statement.macro-call',
};

// A word of the tables as a pattern: letters in any case, the rest escaped.
export function wordsPattern(words) {
  const escape = (word) => word.replace(/[.$?*+()[\]{}|\\^]/g, '\\$&');
  // Longest first, so that CPE is not read as CP followed by E.
  return [...words].sort((a, b) => b.length - a.length || a.localeCompare(b)).map(escape).join('|');
}

// For each operand form of a table, which of its operands are registers
// (a pattern) or pairs ({pair: pattern}), by position; a form not named has
// none. Both dialects name the single registers alike.
function registerOperands({ twoRegisters, oneRegister, pairs }) {
  const register = '[BCDEHLMA]';
  return {
    [twoRegisters]: [register, register],
    ...Object.fromEntries(oneRegister.map((form) => [form, [register]])),
    ...Object.fromEntries(Object.entries(pairs).map(([form, names]) => [form, [{ pair: names }]])),
  };
}

// This assembler's dialect. Names take letters, digits, $ . and _; a number
// starts with a digit and its radix is the upper-case suffix after its run
// of hex digits (H or none, '.', Q, #), so 10h is the number 10 and the
// name h, and 1B is a hex number; 'c' is one character with no escapes;
// .ASCII takes any character but a blank as its delimiter, ';' included.
function as85Dialect() {
  const { directives, formats } = as85Words();
  const operandsOf = registerOperands({
    twoRegisters: 'RegisterToRegister',
    oneRegister: ['RegisterHigh', 'RegisterLow', 'RegisterImmediate'],
    pairs: { PairBDHSP: 'BC|DE|HL|SP', PairImmediate: 'BC|DE|HL|SP', PairBDHAF: 'BC|DE|HL|AF', PairBD: 'BC|DE' },
  });
  return {
    name: 'as85',
    scopeName: 'source.as85',
    nameChars: 'A-Za-z0-9$._',
    nameStart: '[A-Za-z$._]',
    comment: ';',
    tokens: [
      ['character', "'.'"],
      ['unclosed', "'.?"],
      ['byteFunction', '[HLhl](?=[ \\t]*\\()'],
      ['decimal', '[0-9][0-9A-Fa-f]*\\.'],
      ['octal', '[0-9][0-9A-Fa-f]*Q'],
      ['binary', '[0-9][0-9A-Fa-f]*#'],
      ['hex', '[0-9][0-9A-Fa-f]*H?'],
      ['locationCounter', '\\.(?![A-Za-z0-9$._])'],
      ['name', '[A-Za-z$._][A-Za-z0-9$._]*'],
      ['operator', '[-+*/]'],
      ['comma', ','],
      ['parenthesis', '[()]'],
      ['unknown', '[^ \\t]'],
    ],
    // .ASCII reads its own operand: the text between two equal delimiters.
    delimitedText: '.ASCII',
    labelColons: ':',
    locationAssignment: '\\.',
    assignment: true,
    statements: [
      ...Object.entries(formats).map(([format, words]) => ({ class: 'mnemonic', words, operands: operandsOf[format] ?? [] })),
      { class: 'directive', words: directives.filter((word) => word !== '.ASCII'), operands: [] },
    ],
    // A statement that opens with none of these words is a list of bytes.
    otherStatement: 'dataList',
  };
}

// The Intel-style dialects the converter reads (Intel, CP/M, MACRO-80).
// Numbers are decimal unless a suffix in either case says otherwise (H, O or
// Q, B, D), and their digits must belong to the radix; $ alone is the
// location counter; strings are quoted with apostrophes or quotation marks,
// a doubled quote standing for itself; register pairs are B D H SP PSW;
// in a macro's body & joins a parameter to the text around it (LAB&N:); an
// instruction in parentheses is its code;
// operators may be words (MOD, SHL, AND, HIGH ...).
function intelDialect() {
  const { forms, directives, macro, operators } = converterWords('intel');
  const operandsOf = registerOperands({
    twoRegisters: 'RR',
    oneRegister: ['R', 'RN'],
    pairs: { RpAll: 'B|D|H|SP', RpWord: 'B|D|H|SP', RpStack: 'B|D|H|PSW', RpIndex: 'B|D' },
  });
  const end = '(?![A-Za-z0-9?@_$.&])';
  return {
    name: 'as85-intel',
    scopeName: 'source.as85-intel',
    nameChars: 'A-Za-z0-9?@_$.&',
    nameStart: '[A-Za-z?@_.&]',
    comment: ';',
    tokens: [
      ['string', "'(?:[^']|'')*'"],
      ['string', '"(?:[^"]|"")*"'],
      ['unclosed', '[\'"].*$'],
      ['hex', `[0-9][0-9A-Fa-f$]*[Hh]${end}`],
      ['octal', `[0-9][0-7$]*[OoQq]${end}`],
      ['binary', `[01][01$]*[Bb]${end}`],
      ['decimal', `[0-9][0-9$]*[Dd]?${end}`],
      ['badNumber', '[0-9][0-9A-Za-z$]*'],
      ['locationCounter', `\\$${end}`],
      ['operatorWord', `(?i:${wordsPattern(operators)})${end}`],
      // An instruction in parentheses stands for its code: CPI (DI).
      ['mnemonic', `(?<=\\()(?i:${wordsPattern(Object.values(forms).flat())})${end}`],
      ['name', '[A-Za-z?@_.&][A-Za-z0-9?@_$.&]*'],
      ['operator', '[-+*/]'],
      ['comma', ','],
      ['parenthesis', '[()]'],
      // In a macro's body and call: % before an argument to take its value, <> around a list.
      ['macroOperator', '[%<>]'],
      ['unknown', '[^ \\t]'],
    ],
    // MACRO-80 also takes two colons (a public label) and NAME = 5.
    labelColons: '::?',
    assignment: true,
    // Words that name what they define without a colon: NAME EQU 5.
    definingWords: [
      { class: 'definedName', words: ['EQU', 'SET', 'DEFL', 'ASET'] },
      { class: 'macroName', words: ['MACRO'] },
    ],
    // A label needs no colon before a mnemonic or directive, nor (in CP/M)
    // alone on its line.
    labelsWithoutColon: true,
    statements: [
      ...Object.entries(forms).map(([form, words]) => ({ class: 'mnemonic', words, operands: operandsOf[form] ?? [] })),
      { class: 'directive', words: directives, operands: [] },
      { class: 'macroWord', words: macro, operands: [] },
    ],
    // A statement that opens with none of these words calls a macro.
    otherStatement: 'macroCall',
  };
}

// The AS macro assembler's syntax, as the converter reads it. A name is
// letters, digits and _; a name in column 1 is a label, with or without its
// colon, whatever word it is (IN, CP, PSW), and so is one with a colon
// anywhere. Hex numbers are written 0x1F or $1F besides the Intel suffixes;
// $ alone is the location counter. Strings take either quote and backslash
// escapes, no doubled quotes. The operators are C's and some of AS's own
// (~~ !! >< # for the remainder), = and <> compare; ? in DB and DW reserves
// a place without a value; HIGH( ) LOW( ) HI( ) LO( ) take a byte.
function asDialect() {
  const { forms, directives, macro } = converterWords('as');
  const operandsOf = registerOperands({
    twoRegisters: 'RR',
    oneRegister: ['R', 'RN'],
    pairs: { RpAll: 'B|D|H|SP', RpWord: 'B|D|H|SP', RpStack: 'B|D|H|PSW', RpIndex: 'B|D' },
  });
  const end = '(?![A-Za-z0-9_])';
  return {
    name: 'as85-as',
    scopeName: 'source.as85-as',
    nameChars: 'A-Za-z0-9_',
    nameStart: '[A-Za-z_]',
    comment: ';',
    tokens: [
      ['string', "'(?:[^'\\\\]|\\\\.)*'"],
      ['string', '"(?:[^"\\\\]|\\\\.)*"'],
      ['unclosed', '[\'"].*$'],
      ['hex', `(?:0[Xx]|\\$)[0-9A-Fa-f]+${end}`],
      ['hex', `[0-9][0-9A-Fa-f]*[Hh]${end}`],
      ['octal', `[0-7]+[OoQq]${end}`],
      ['binary', `[01]+[Bb]${end}`],
      ['decimal', `[0-9]+[Dd]?${end}`],
      ['badNumber', '(?:0[Xx]|\\$(?=[0-9A-Fa-f])|[0-9])[0-9A-Za-z_]*'],
      ['locationCounter', '\\$'],
      ['byteFunction', `(?i:HIGH|LOW|HI|LO)(?=[ \\t]*\\()`],
      ['name', '[A-Za-z_][A-Za-z0-9_]*'],
      ['operator', '<<|>>|<=|>=|<>|==|!=|&&|\\|\\||~~|!!|><|[-+*/&|^~!<>#=]'],
      ['undefinedValue', '\\?'],
      ['comma', ','],
      ['parenthesis', '[()]'],
      ['unknown', '[^ \\t]'],
    ],
    labelColons: ':',
    assignment: true,
    labelsInColumnOne: true,
    definingWords: [
      { class: 'definedName', words: ['EQU', 'SET', 'PORT'], columnOne: true },
      { class: 'macroName', words: ['MACRO'] },
    ],
    statements: [
      ...Object.entries(forms).map(([form, words]) => ({ class: 'mnemonic', words, operands: operandsOf[form] ?? [] })),
      // $INCLUDE is the Intel assembler's; in AS it would read as $ and a name.
      { class: 'directive', words: directives.filter((word) => /^[A-Z_][A-Z0-9_]*$/.test(word)), operands: [] },
      { class: 'macroWord', words: macro, operands: [] },
    ],
    // A statement that opens with none of these words calls a macro.
    otherStatement: 'macroCall',
  };
}

export function dialects() {
  return [as85Dialect(), intelDialect(), asDialect()];
}
