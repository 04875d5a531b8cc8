// The TextMate grammars, run by vscode-textmate and Oniguruma as VS Code
// runs them: a table of lines with the class each token must take, worked
// out from the dialects' rules, and every example and golden source read
// by the grammar as the assembler reads it (the listing says which lines
// make bytes, which drew an error, and which names are defined).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { loadGrammar, projectRoot, tokenizeText } from '../../editors/vscode/grammar/textmate.mjs';

const grammars = { as85: await loadGrammar('source.as85'), 'as85-intel': await loadGrammar('source.as85-intel') };

// The innermost scope of each token, without the dialect's suffix.
function classify(dialect, text) {
  return tokenizeText(grammars[dialect], text).map((line) =>
    line.map((token) => ({ ...token, scope: token.scopes.at(-1).replace(new RegExp(`\\.${dialect}$`), '') })),
  );
}

// [line, [token, scope]...]: a token is found by its text, the first one
// after the token before it.
const as85Lines = [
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
  // A form feed ends the statement.
  ['        NOP\fNOP', [['NOP', 'keyword.mnemonic'], ['\fNOP', 'comment.line.form-feed']]],
];

const intelLines = [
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
  ['        PRT     5', [['PRT', 'meta.statement.macro-call']]],
];

for (const [dialect, table] of [['as85', as85Lines], ['as85-intel', intelLines]]) {
  test(`${dialect}: each token of the table takes its class`, () => {
    for (const [line, expectations] of table) {
      const tokens = classify(dialect, line)[0];
      let from = 0;
      for (const [text, scope] of expectations) {
        const at = tokens.findIndex((token, index) => index >= from && token.text === text);
        assert.notEqual(at, -1, `${JSON.stringify(line)}: no token ${JSON.stringify(text)} after the ${from}th; tokens: ${tokens.map((t) => JSON.stringify(t.text)).join(' ')}`);
        // A statement's kind is the scope around its tokens.
        const actual = scope.startsWith('meta.') ? tokens[at].scopes.find((s) => s.startsWith('meta.'))?.replace(/\.[^.]+$/, '') : tokens[at].scope;
        assert.equal(actual, scope, `${JSON.stringify(line)}: ${JSON.stringify(text)}`);
        from = at + 1;
      }
    }
  });
}

// What one line of a source is, as the grammar reads it.
function lineFacts(tokens) {
  const has = (scope) => tokens.some((token) => token.scopes.some((s) => s.startsWith(scope)));
  // .ASCII without its text is still a statement of data, and draws A.
  const directive = tokens.find((token) => ['keyword.other.directive', 'invalid.illegal.missing-text'].includes(token.scope))?.text.toUpperCase();
  return {
    makesBytes: has('keyword.mnemonic') || has('meta.statement.data') || ['.BYTE', '.WORD', '.ASCII'].includes(directive),
    invalid: has('invalid'),
    end: directive === '.END',
    labels: tokens.filter((token) => token.scope === 'entity.name.function.label').map((t) => t.text.toUpperCase()),
    assigned: tokens.filter((token) => token.scope === 'entity.name.constant').map((t) => t.text.toUpperCase()),
    declared: directive === '.GLOBL' ? tokens.filter((t) => t.scope === 'variable.other.symbol').map((t) => t.text.toUpperCase()) : [],
  };
}

// The listing's symbols (name -> '=' for an assignment or .GLOBL, ' ' for a
// label, '*' undefined) and, for each source line it lists, its error
// letter and whether it has an address.
function readListing(text) {
  const lines = text.split(/\r?\n/);
  const symbols = new Map();
  let i = 0;
  for (; lines[i] !== ''; ++i) {
    for (const cell of lines[i].matchAll(/([= ])([0-9A-F]{4}|\*{4})[E" ] ([$.0-9A-Z_]+)/g)) {
      symbols.set(cell[3], cell[2] === '****' ? '*' : cell[1]);
    }
  }
  const body = [];
  for (++i; i < lines.length && lines[i] !== ''; ++i) {
    const hasAddress = lines[i].slice(2, 6).trim() !== '';
    const letter = lines[i][0];
    // A continuation line of data has an address and no source text; its
    // letter is its statement's.
    if (hasAddress && lines[i].length <= 16) {
      if (body.at(-1).letter === ' ') body.at(-1).letter = letter;
      continue;
    }
    body.push({ letter, hasAddress });
  }
  return { symbols, body };
}

// Every source the project assembles in its tests: the examples (listed by
// the assembler here) and the golden cases' sources (listed by hand).
function as85Sources() {
  const sources = [];
  const examples = `${projectRoot}examples`;
  const bin = process.env.AS85_BIN;
  for (const name of readdirSync(examples).filter((n) => n.endsWith('.asm'))) {
    let listing;
    if (bin) {
      const folder = mkdtempSync(join(tmpdir(), 'as85-grammar-'));
      copyFileSync(join(examples, name), join(folder, name));
      execFileSync(join(bin, 'as85'), [name], { cwd: folder });
      listing = readFileSync(join(folder, name.replace(/\.asm$/, '.LST')), 'latin1');
    }
    sources.push({ path: join(examples, name), listing });
  }
  const cases = `${projectRoot}tests/golden/cases`;
  for (const name of readdirSync(cases)) {
    const folder = join(cases, name);
    for (const file of readdirSync(folder)) {
      if (['NOTE.md', 'args', 'expected'].includes(file) || !statSync(join(folder, file)).isFile()) continue;
      const stem = file.includes('.') ? file.slice(0, file.lastIndexOf('.')) : file;
      const expected = join(folder, 'expected', `${stem}.LST`);
      sources.push({ path: join(folder, file), listing: existsSync(expected) ? readFileSync(expected, 'latin1') : undefined });
    }
  }
  return sources;
}

test('as85: every example and golden source reads as the assembler reads it', (t) => {
  if (!process.env.AS85_BIN) t.diagnostic('AS85_BIN is not set: the examples are checked without their listings');
  let checked = 0;
  for (const { path, listing } of as85Sources()) {
    const where = (index) => `${basename(path)}:${index + 1}`;
    // The assembler drops carriage returns; a Ctrl-Z ends a line as a line feed does.
    const text = readFileSync(path, 'latin1').replace(/\r/g, '').replace(/\x1a/g, '\n');
    const facts = classify('as85', text.replace(/\n$/, '')).map(lineFacts);
    const endLine = facts.findIndex((fact) => fact.end);
    const read = endLine === -1 ? facts : facts.slice(0, endLine + 1);
    if (!listing) continue;
    const { symbols, body } = readListing(listing);
    assert.equal(body.length, read.length, `${basename(path)}: the listing's source lines`);
    body.forEach((line, index) => {
      assert.equal(read[index].makesBytes, line.hasAddress, `${where(index)}: makes bytes`);
      if (read[index].invalid) assert.notEqual(line.letter, ' ', `${where(index)}: marked invalid, yet no error letter`);
      if (line.letter === "'" || line.letter === 'A') assert.ok(read[index].invalid, `${where(index)}: letter ${line.letter}, yet not marked`);
    });
    // The symbol table shows at most 73 characters of a name.
    const shown = (names) => new Set(names.map((name) => name.slice(0, 73)));
    const labels = shown(read.flatMap((fact) => fact.labels));
    const assigned = shown(read.flatMap((fact) => fact.assigned));
    const declared = shown(read.flatMap((fact) => fact.declared));
    for (const [name, kind] of symbols) {
      if (kind === ' ') assert.ok(labels.has(name), `${basename(path)}: label ${name}`);
      if (kind === '=') assert.ok(assigned.has(name) || declared.has(name), `${basename(path)}: assigned or declared ${name}`);
    }
    for (const name of [...labels, ...assigned]) assert.ok(symbols.has(name), `${basename(path)}: ${name} is in the symbol table`);
    ++checked;
  }
  assert.ok(checked >= 10, `only ${checked} sources had a listing`);
});

// The converter's test programs note the bytes each line makes
// ("; expect 0100: 0E 09"), worked out from the 8080 manual.
test('as85-intel: every line of the converter\'s programs that makes bytes opens with a mnemonic or data directive', () => {
  const folder = `${projectRoot}tests/as85conv/programs`;
  for (const name of readdirSync(folder)) {
    const lines = readFileSync(join(folder, name), 'latin1').replace(/\n$/, '').split('\n');
    classify('as85-intel', lines.join('\n')).forEach((tokens, index) => {
      if (!/; expect [0-9A-F]{4}:/.test(lines[index])) return;
      const opener = tokens.find((token) => ['keyword.mnemonic', 'keyword.other.directive'].includes(token.scope));
      assert.ok(opener, `${name}:${index + 1}: no mnemonic or directive`);
      if (opener.scope === 'keyword.other.directive') {
        assert.match(opener.text.toUpperCase(), /^(DB|DW|DEFB|DEFW|DEFM)$/, `${name}:${index + 1}`);
      }
      assert.ok(!tokens.some((token) => token.scope.startsWith('invalid')), `${name}:${index + 1}: marked invalid`);
    });
  }
});
