// Neovim 0.7, headless, as a real client of as85lsp, set up as the users'
// editors/neovim/as85.lua says: tests/lsp/neovim/client.lua opens the faulty
// copy of an example (editor-session.mjs) and prints what the editor
// received.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { root, inFaultyExample, lineOf, renamed } from './editor-session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const server = join(process.env.AS85_BIN ?? join(root, 'build'), 'as85lsp');
const nvim = spawnSync('nvim', ['--version']).status === 0;
const skip = (!existsSync(server) && `no ${server}`) || (!nvim && 'no nvim (Debian: neovim; .ci/run installs it)');

test('Neovim shows the error, hovers, goes to the definition and renames', { skip }, () => {
  const printed = inFaultyExample((source) =>
    execFileSync('nvim', ['--headless', '--clean', '-n', '-c', `luafile ${join(here, 'neovim', 'client.lua')}`], {
      env: { ...process.env, AS85LSP: server, AS85_SOURCE: source, AS85_SETUP: join(root, 'editors', 'neovim', 'as85.lua') },
      encoding: 'utf8', timeout: 30000,
    }));
  assert.deepEqual(printed, [
    `diagnostic ${lineOf('        MVI A,10. ')} V: value out of range`,
    'hover **MUL16** = 100FH (4111), label',
    'hover | `CALL address` | 3 | 18 | 17 |',
    `definition ${lineOf('MUL16:')} 0`,
    ...renamed(),
    // Incremental changes: the line put in on top is the one in error.
    'after edits 0 H: MOV with M as both operands (the code of HLT)',
  ]);
});
