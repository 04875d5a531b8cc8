// The words the grammars know, read from the tables the programs themselves
// use: the assembler's one mnemonic table (src/as85/mnemonics.cpp) and the
// converter's tables of Intel-style instructions and directives
// (src/as85conv/). A word added there reaches the highlighting at the next
// build; a table whose layout this reader no longer understands stops the
// build instead of leaving words out.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const projectRoot = fileURLToPath(new URL('../../../', import.meta.url));

function source(path) {
  return readFileSync(projectRoot + path, 'utf8');
}

function expectCount(what, found, count) {
  if (found !== count) {
    throw new Error(`${what}: found ${found}, expected ${count}; has the table's layout changed?`);
  }
}

// Rows such as {"MVI   ", 0x06, RegisterImmediate}, and
// {".BYTE ", 0x00, directive(ByteDirective)}.
export function as85Words() {
  const text = source('src/as85/mnemonics.cpp');
  const rows = [...text.matchAll(/\{"([.A-Z]+) *", 0x[0-9A-F]{2}, (?:directive\((\w+)\)|(\w+))\}/g)];
  const directives = rows.filter((row) => row[2]).map((row) => row[1]);
  const formats = {};
  for (const row of rows.filter((r) => r[3])) (formats[row[3]] ??= []).push(row[1]);
  expectCount('directives of src/as85/mnemonics.cpp', directives.length, 8);
  expectCount('instructions of src/as85/mnemonics.cpp', rows.length - directives.length, 80);
  return { directives, formats };
}

// Rows such as {"MVI", Form::RN, 2}, and the converter's sets and lists of
// directive words, for the Intel-style dialects (dialect 'intel', which
// stands for Intel, CP/M and MACRO-80 together) or for AS ('as'). A word
// the converter takes in one dialect alone is an ordinary name in the
// others: an Intel source may call a label PORT or CASE.
export function converterWords(dialect) {
  const as = dialect === 'as';
  const instructionText = source('src/as85conv/instructions.cpp');
  const table = instructionText.slice(instructionText.indexOf('Instructions[] = {'));
  const forms = {};
  let count = 0;
  for (const row of table.slice(0, table.indexOf('};')).matchAll(/\{"([A-Z]+)", Form::(\w+), \d\}/g)) {
    (forms[row[2]] ??= []).push(row[1]);
    ++count;
  }
  expectCount('instructions of src/as85conv/instructions.cpp', count, 80);

  const directiveText = source('src/as85conv/directives.cpp');
  const quoted = (fragment) => [...fragment.matchAll(/"([.$A-Z0-9]+)"/g)].map((m) => m[1]);
  const between = (from, to) => {
    const start = directiveText.indexOf(from);
    return directiveText.slice(start, directiveText.indexOf(to, start));
  };
  const listing = quoted(between(as ? 'AsListingDirectives = {' : ' ListingDirectives = {', '};'));
  const macro = quoted(between('MacroWords = {', '};'));
  // Rows such as {{"PUBLIC", "EXTRN"}, Only::All, Shared}: the dialects a row
  // holds for.
  const rows = [...between('RefusedDirectives[] = {', '\n};').matchAll(/\{\{([^}]*)\},\s*Only::(\w+)/g)];
  const refused = rows.filter((row) => row[2] === 'All' || row[2] === (as ? 'As' : 'M80')).flatMap((row) => quoted(row[1]));
  // The words directiveOf compares with: op == "ORG", and those it takes in
  // one dialect alone: m80 && (op == "DEFL" || op == "ASET"), as && op == "PORT".
  const comparing = between('Directive directiveOf(', '\n}');
  const guarded = (name) => [...comparing.matchAll(new RegExp(`\\b${name} && (\\([^()]*\\)|op == "[A-Z]+")`, 'g'))].flatMap((m) => quoted(m[1]));
  const otherOnly = new Set(guarded(as ? 'm80' : 'as'));
  const converted = [...comparing.matchAll(/op == "([A-Z]+)"/g)].map((m) => m[1]).filter((word) => !otherOnly.has(word));
  // The operators written as words: atWord({"OR", "XOR"}) ...; AS has none.
  const syntaxText = source('src/as85conv/intel_syntax.cpp');
  const operators = as ? [] : [...new Set([...syntaxText.matchAll(/atWord\(\{([^}]*)\}\)/g)].flatMap((m) => quoted(m[1])))];
  const missing = [listing, macro, refused, converted, [...otherOnly], ...(as ? [] : [operators])].some((list) => list.length === 0);
  if (rows.length === 0 || missing) {
    throw new Error('src/as85conv: a list of directive or operator words was not found');
  }
  return { forms, directives: [...new Set([...converted, ...listing, ...refused])], macro, operators };
}
