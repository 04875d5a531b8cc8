// The extension's snippets, each with its placeholders at their defaults,
// assemble without an error: as85's by the assembler, the Intel-style ones
// after the converter (the programs of AS85_BIN).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { extensionFolder } from '../../editors/vscode/grammar/textmate.mjs';

const bin = process.env.AS85_BIN;

// ${1:TEXT} becomes TEXT, a bare $0 or $1 nothing: what the editor inserts
// when each placeholder is left as it stands.
function expand(body) {
  return body.join('\n').replace(/\$\{\d+:([^}]*)\}/g, '$1').replace(/\$\d+/g, '') + '\n';
}

function assemble(folder, name) {
  const console = execFileSync(join(bin, 'as85'), [name], { cwd: folder, encoding: 'latin1' });
  return console.trimEnd().split('\n').at(-1);
}

for (const [language, convert] of [['as85', false], ['as85-intel', true]]) {
  test(`the ${language} snippets assemble without errors`, { skip: !bin && 'AS85_BIN is not set' }, () => {
    const snippets = JSON.parse(readFileSync(`${extensionFolder}snippets/${language}.json`, 'utf8'));
    for (const [title, snippet] of Object.entries(snippets)) {
      const folder = mkdtempSync(join(tmpdir(), 'as85-snippet-'));
      writeFileSync(join(folder, 'SNIPPET.SRC'), expand(snippet.body));
      if (convert) execFileSync(join(bin, 'as85conv'), ['SNIPPET.SRC', '-o', 'SNIPPET.ASM'], { cwd: folder });
      else writeFileSync(join(folder, 'SNIPPET.ASM'), expand(snippet.body));
      assert.equal(assemble(folder, 'SNIPPET.ASM'), ' No errors.', `${language} snippet "${title}"`);
    }
  });
}
