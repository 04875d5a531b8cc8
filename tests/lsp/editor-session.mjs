// What the real editors' tests share: the example each editor opens, with
// one fault put in (MVI's byte made 100H), in a folder of its own, and the
// facts every editor must receive about it, worked out by hand from the
// example (addresses from its . = 1000H).
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// Runs edit(source) on the faulty copy, which returns what the editor
// printed; returns those lines, and checks that nothing was written beside
// the source (no listing, no hex file).
export function inFaultyExample(edit) {
  const folder = mkdtempSync(join(tmpdir(), 'as85-editor-'));
  try {
    const source = join(folder, 'multiply.asm');
    const text = readFileSync(join(root, 'examples', 'multiply.asm'), 'utf8').replace('MVI A,10. ', 'MVI A,100H');
    writeFileSync(source, text);
    const printed = edit(source);
    assert.ok(!existsSync(join(folder, 'multiply.LST')) && !existsSync(join(folder, 'multiply.HEX')));
    return printed.trim().split('\n');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const lines = readFileSync(join(root, 'examples', 'multiply.asm'), 'utf8').split('\n');

// The line (from 0) of the example that starts with start.
export const lineOf = (start) => lines.findIndex((line) => line.startsWith(start));

// What the editor prints after renaming NEXT to BIT, then trying SKIP.
export function renamed() {
  const next = lineOf('NEXT:');
  const jnz = lineOf('        JNZ NEXT');
  return [
    `renamed ${next} ${lines[next].replace('NEXT', 'BIT')}`.trimEnd(),
    `renamed ${jnz} ${lines[jnz].replace('NEXT', 'BIT')}`.trimEnd(),
    'refused the name SKIP is already used in this source',
  ];
}
