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
import { as85Lines, asLines, intelLines } from './lines.mjs';

const grammars = {
  as85: await loadGrammar('source.as85'),
  'as85-intel': await loadGrammar('source.as85-intel'),
  'as85-as': await loadGrammar('source.as85-as'),
};

// The innermost scope of each token, without the dialect's suffix.
function classify(dialect, text) {
  return tokenizeText(grammars[dialect], text).map((line) =>
    line.map((token) => ({ ...token, scope: token.scopes.at(-1).replace(new RegExp(`\\.${dialect}$`), '') })),
  );
}

for (const [dialect, table] of [['as85', as85Lines], ['as85-intel', intelLines], ['as85-as', asLines]]) {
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
// ("; expect 0100: 0E 09"), worked out from the 8080 manual, and convert
// without a refusal; each is read by its dialect's grammar.
test('every line of the converter\'s programs that makes bytes opens with a mnemonic or data directive, and none is marked invalid', () => {
  const folder = `${projectRoot}tests/as85conv/programs`;
  // as.asm is in the AS assembler's syntax; the others in the Intel style.
  for (const name of readdirSync(folder)) {
    const dialect = name === 'as.asm' ? 'as85-as' : 'as85-intel';
    const lines = readFileSync(join(folder, name), 'latin1').replace(/\n$/, '').split('\n');
    classify(dialect, lines.join('\n')).forEach((tokens, index) => {
      const where = `${name}:${index + 1}`;
      assert.ok(!tokens.some((token) => token.scope.startsWith('invalid')), `${where}: marked invalid`);
      if (!/; expect [0-9A-F]{4}:/.test(lines[index])) return;
      // The statement opens with the first token after its labels.
      const opener = tokens.find((token) => token.text.trim() !== '' && !token.scope.startsWith('entity.name.function.label') &&
        !token.scope.startsWith('punctuation.separator.label'));
      assert.ok(['keyword.mnemonic', 'keyword.other.directive'].includes(opener?.scope) || opener?.scopes.some((s) => s.startsWith('meta.statement.macro-call')),
        `${where}: opens with ${JSON.stringify(opener?.text)}, no mnemonic, directive or macro's call`);
      if (opener.scope === 'keyword.other.directive') {
        assert.match(opener.text.toUpperCase(), /^(DB|DW|DEFB|DEFW|DEFM)$/, where);
      }
    });
  }
});
