// Emacs in batch mode, with eglot, as a real client of as85lsp, set up as the
// users' editors/emacs/as85-eglot.el says: tests/lsp/emacs/client.el opens
// the faulty copy of an example (editor-session.mjs) and prints what the
// editor received.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { root, inFaultyExample, lineOf, renamed } from './editor-session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const bin = process.env.AS85_BIN ?? join(root, 'build');
const eglot = spawnSync('emacs', ['--batch', '--eval', "(require 'eglot)"]).status === 0;
const skip = (!existsSync(join(bin, 'as85lsp')) && `no ${join(bin, 'as85lsp')}`) ||
  (!eglot && 'no Emacs with eglot (Debian: emacs-nox elpa-eglot; .ci/run installs them)');

test('Emacs with eglot shows the error, hovers, goes to the definition and renames', { skip }, () => {
  const printed = inFaultyExample((source) =>
    execFileSync('emacs', ['--batch', '-l', join(here, 'emacs', 'client.el')], {
      env: { ...process.env, AS85_BIN: bin, AS85_SOURCE: source, AS85_SETUP: join(root, 'editors', 'emacs', 'as85-eglot.el') },
      encoding: 'utf8', timeout: 60000, stdio: ['ignore', 'pipe', 'pipe'],
    }));
  assert.deepEqual(printed, [
    // eglot shows a diagnostic as its source, [code], and the message.
    `diagnostic ${lineOf('        MVI A,10. ')} as85 [V]: V: value out of range`,
    'hover **MUL16** = 100FH (4111), label',
    `definition ${lineOf('MUL16:')}`,
    ...renamed(),
    // The line put in on top is the one in error; MVI's byte is right again.
    'after edits 0 as85 [H]: H: MOV with M as both operands (the code of HLT)',
  ]);
});
