// Emacs in batch mode, with eglot, as a real client of as85lsp, set up as the
// users' editors/emacs/as85-eglot.el says: tests/lsp/emacs/client.el opens a
// copy of an example with one fault put in, and prints what the editor
// received; the lines are checked here against the example, worked out by
// hand (addresses from its . = 1000H).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const bin = process.env.AS85_BIN ?? join(root, 'build');
const eglot = spawnSync('emacs', ['--batch', '--eval', "(require 'eglot)"]).status === 0;
const skip = (!existsSync(join(bin, 'as85lsp')) && `no ${join(bin, 'as85lsp')}`) ||
  (!eglot && 'no Emacs with eglot (Debian: emacs-nox elpa-eglot; .ci/run installs them)');

test('Emacs with eglot shows the error, hovers, goes to the definition and renames', { skip }, () => {
  const folder = mkdtempSync(join(tmpdir(), 'as85-emacs-'));
  try {
    const source = join(folder, 'multiply.asm');
    const text = readFileSync(join(root, 'examples', 'multiply.asm'), 'utf8').replace('MVI A,10. ', 'MVI A,100H');
    writeFileSync(source, text);
    const lines = text.split('\n');
    const lineOf = (start) => lines.findIndex((line) => line.startsWith(start));
    const printed = execFileSync('emacs', ['--batch', '-l', join(here, 'emacs', 'client.el')], {
      env: { ...process.env, AS85_BIN: bin, AS85_SOURCE: source, AS85_SETUP: join(root, 'editors', 'emacs', 'as85-eglot.el') },
      encoding: 'utf8', timeout: 60000, stdio: ['ignore', 'pipe', 'pipe'],
    });
    const next = lineOf('NEXT:');
    const jnz = lineOf('        JNZ NEXT');
    assert.deepEqual(printed.trim().split('\n'), [
      `diagnostic ${lineOf('        MVI A,100H')} as85 [V]: V: value out of range`,
      'hover **MUL16** = 100FH (4111), label',
      `definition ${lineOf('MUL16:')}`,
      `renamed ${next} ${lines[next].replace('NEXT', 'BIT')}`.trimEnd(),
      `renamed ${jnz} ${lines[jnz].replace('NEXT', 'BIT')}`.trimEnd(),
      'refused the name SKIP is already used in this source',
      // The line put in on top is the one in error; MVI's byte is right again.
      'after edits 0 as85 [H]: H: MOV with M as both operands (the code of HLT)',
    ]);
    // Nothing was written beside the source: no listing, no hex file.
    assert.ok(!existsSync(join(folder, 'multiply.LST')) && !existsSync(join(folder, 'multiply.HEX')));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
