// The page's tokenizer (editors/vscode/grammar/highlight.mjs: the generated
// grammars run by JavaScript regular expressions) gives every line of every
// example, golden source and converter program, and every line of the
// grammar's own table, the tokens and scopes that vscode-textmate gives it.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { createTokenizer, streamTokenizer, withoutCaseGroups } from '../../editors/vscode/grammar/highlight.mjs';
import { grammarFolder, loadGrammar, projectRoot, tokenizeText } from '../../editors/vscode/grammar/textmate.mjs';
import { as85Lines, asLines, intelLines } from './lines.mjs';

function files(folder, keep) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === 'expected' ? [] : files(path, keep);
    return keep(name) ? [path] : [];
  });
}

const sources = {
  as85: [
    ...files(`${projectRoot}examples`, (name) => name.endsWith('.asm')),
    ...files(`${projectRoot}tests/golden/cases`, (name) => !['NOTE.md', 'args'].includes(name)),
  ].map((path) => ({ path, text: readFileSync(path, 'latin1') })),
  'as85-intel': files(`${projectRoot}tests/as85conv/programs`, (name) => name !== 'as.asm').map((path) => ({ path, text: readFileSync(path, 'latin1') })),
  'as85-as': files(`${projectRoot}tests/as85conv/programs`, (name) => name === 'as.asm').map((path) => ({ path, text: readFileSync(path, 'latin1') })),
};
sources.as85.push({ path: 'lines.mjs', text: as85Lines.map(([line]) => line).join('\n') });
sources['as85-intel'].push({ path: 'lines.mjs', text: intelLines.map(([line]) => line).join('\n') });
sources['as85-as'].push({ path: 'lines.mjs', text: asLines.map(([line]) => line).join('\n') });

// Tokens as [start, end, scopes], neighbours with the same scopes joined.
function joined(tokens, lineLength) {
  const out = [];
  for (const { start, end, scopes } of tokens) {
    const stop = Math.min(end, lineLength);
    if (stop <= start) continue;
    const last = out.at(-1);
    if (last && last[1] === start && last[2] === scopes.join(' ')) last[1] = stop;
    else out.push([start, stop, scopes.join(' ')]);
  }
  return out;
}

for (const [dialect, paths] of Object.entries(sources)) {
  test(`${dialect}: the page's tokenizer agrees with vscode-textmate on every line`, async () => {
    assert.ok(paths.length > 1, 'sources found');
    const reference = await loadGrammar(`source.${dialect}`);
    const grammar = JSON.parse(readFileSync(`${grammarFolder}/${dialect}.tmLanguage.json`, 'utf8'));
    const { tokenizeLine, initial } = createTokenizer(grammar);
    for (const source of paths) {
      const { path } = source;
      const text = source.text.replace(/\r/g, '');
      const expected = tokenizeText(reference, text);
      let state = initial;
      text.split('\n').forEach((line, index) => {
        const result = tokenizeLine(line, state);
        state = result.state;
        const want = joined(expected[index].map((t) => ({ ...t, end: t.start + t.text.length })), line.length);
        assert.deepEqual(joined(result.tokens, line.length), want, `${path}:${index + 1}: ${JSON.stringify(line)}`);
      });
    }
  });
}

test('a case-blind group is spelled out with both cases, escapes and classes kept', () => {
  const cases = [
    ['(?i:\\.ASCII)', '(?:\\.[aA][sS][cC][iI][iI])'],
    ['((?i:[BC]|SP))(?![A-Z])', '((?:[bBcC]|[sS][pP]))(?![A-Z])'],
    ["'.'", "'.'"],
  ];
  for (const [oniguruma, javascript] of cases) assert.equal(withoutCaseGroups(oniguruma), javascript);
});

// CodeMirror's StreamLanguage calls token() until the line is used up,
// through a stream that knows its line, its place and whether it is at the
// line's start.
test("the StreamLanguage tokenizer hands out the line's tokens in turn, with CodeMirror's tags", () => {
  const grammar = JSON.parse(readFileSync(`${grammarFolder}/as85.tmLanguage.json`, 'utf8'));
  const language = streamTokenizer(grammar);
  const state = language.startState();
  const lines = ['START:  MVI A,0FFH ; set', "        .ASCII ;a; 'x", '        5, MOV'];
  const styled = lines.map((string) => {
    const stream = { string, pos: 0, start: 0, sol: () => stream.pos === 0, skipToEnd: () => (stream.pos = string.length) };
    const out = [];
    while (stream.pos < string.length) {
      stream.start = stream.pos;
      const style = language.token(stream, state);
      assert.ok(stream.pos > stream.start, `${string}: token() moves on`);
      if (style) out.push([string.slice(stream.start, stream.pos), style]);
    }
    return out;
  });
  assert.deepEqual(styled, [
    [['START', 'labelName'], [':', 'punctuation'], ['MVI', 'keyword'], ['A', 'atom'], [',', 'punctuation'],
      ['0FFH', 'number'], ['; set', 'comment']],
    [['.ASCII', 'processingInstruction'], [';', 'string'], ['a', 'string'], [';', 'string'], ["'x", 'invalid']],
    [['5', 'number'], [',', 'punctuation'], ['MOV', 'variableName']],
  ]);
});
