// Neovim 0.7, headless, as a real client of as85lsp, set up as the users'
// editors/neovim/as85.lua says: tests/lsp/neovim/client.lua opens a copy of
// an example with one fault put in, and prints what the editor received; the lines are checked here against the example, worked
// out by hand (addresses from its . = 1000H).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const server = join(process.env.AS85_BIN ?? join(root, 'build'), 'as85lsp');
const nvim = spawnSync('nvim', ['--version']).status === 0;
const skip = (!existsSync(server) && `no ${server}`) || (!nvim && 'no nvim (Debian: neovim; .ci/run installs it)');

test('Neovim shows the error, hovers, goes to the definition and renames', { skip }, () => {
  const folder = mkdtempSync(join(tmpdir(), 'as85-nvim-'));
  try {
    const source = join(folder, 'multiply.asm');
    const text = readFileSync(join(root, 'examples', 'multiply.asm'), 'utf8').replace('MVI A,10. ', 'MVI A,100H');
    writeFileSync(source, text);
    const lines = text.split('\n');
    const lineOf = (start) => lines.findIndex((line) => line.startsWith(start));
    const printed = execFileSync('nvim', ['--headless', '--clean', '-n', '-c', `luafile ${join(here, 'neovim', 'client.lua')}`], {
      env: { ...process.env, AS85LSP: server, AS85_SOURCE: source, AS85_SETUP: join(root, 'editors', 'neovim', 'as85.lua') }, encoding: 'utf8', timeout: 30000,
    });
    const mvi = lineOf('        MVI A,100H');
    const next = lineOf('NEXT:');
    const jnz = lineOf('        JNZ NEXT');
    assert.deepEqual(printed.trim().split('\n'), [
      `diagnostic ${mvi} V: value out of range`,
      'hover **MUL16** = 100FH (4111), label',
      'hover | `CALL address` | 3 | 18 | 17 |',
      `definition ${lineOf('MUL16:')} 0`,
      `renamed ${next} ${lines[next].replace('NEXT', 'BIT')}`.trimEnd(),
      `renamed ${jnz} ${lines[jnz].replace('NEXT', 'BIT')}`.trimEnd(),
      'refused the name SKIP is already used in this source',
      // Incremental changes: the line put in on top is the one in error.
      'after edits 0 H: MOV with M as both operands (the code of HLT)',
    ]);
    // Nothing was written beside the source: no listing, no hex file.
    assert.ok(!existsSync(join(folder, 'multiply.LST')) && !existsSync(join(folder, 'multiply.HEX')));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
