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
// directive words.
export function intelWords() {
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
  const listing = quoted(between('ListingDirectives = {', '};'));
  const macro = quoted(between('MacroWords = {', '};'));
  const refused = quoted(between('RefusedDirectives[] = {', '\n};'));
  // The words directiveOf compares with: op == "ORG", op == "DEFB" ...
  const converted = [...between('Directive directiveOf(', '\n}').matchAll(/op == "([A-Z]+)"/g)].map((m) => m[1]);
  // The operators written as words: atWord({"OR", "XOR"}) ...
  const syntaxText = source('src/as85conv/intel_syntax.cpp');
  const operators = [...new Set([...syntaxText.matchAll(/atWord\(\{([^}]*)\}\)/g)].flatMap((m) => quoted(m[1])))];
  if (listing.length === 0 || macro.length === 0 || refused.length === 0 || converted.length === 0 || operators.length === 0) {
    throw new Error('src/as85conv: a list of directive or operator words was not found');
  }
  return { forms, directives: [...new Set([...converted, ...listing, ...refused])], macro, operators };
}
