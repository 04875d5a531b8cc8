// The assembler in the page: every example gives the command line's listing
// and hex file byte for byte, and a faulty line shows its letter, with the
// error list leading back to the source line.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  assembleInPage, assembleOnCommandLine, chooseExample, examplesFolder, openPlayground, readDownload, sourceInPage,
  textOf,
} from './harness.mjs';

let playground;
before(async () => { playground = await openPlayground(); });
after(async () => { await playground?.close(); });

test('the page loads without a request the site refuses, its tab icon included', async () => {
  // The icon is asked for a moment after the page is ready.
  await new Promise((resolve) => { setTimeout(resolve, 500); });
  assert.deepEqual(playground.failedRequests, []);
});

test('every example chosen from the menu assembles to the command line\'s listing and hex file', async () => {
  const { page } = playground;
  const examples = readdirSync(examplesFolder).filter((name) => name.endsWith('.asm')).sort();
  assert.ok(examples.length > 0);
  const menu = await page.$$eval('#examples option', (options) => options.map((o) => o.value).filter(Boolean));
  assert.deepEqual(menu, examples);
  for (const name of examples) {
    const expected = assembleOnCommandLine(readFileSync(join(examplesFolder, name), 'latin1'), name);
    await chooseExample(page, name);
    assert.equal(await textOf(page, '#listing'), expected.listing, `${name}: listing`);
    assert.equal(await textOf(page, '#hex'), expected.hex, `${name}: hex file`);
    assert.equal(await textOf(page, '#console'), expected.console, `${name}: console`);
  }
  assert.deepEqual(playground.pageErrors, []);
});

test('a faulty line shows its letter and meaning, and the error list jumps to its source line', async () => {
  const { page } = playground;
  // Line 4 names an undefined symbol (U); line 6 is a pair the instruction
  // does not take (LXI takes BC, DE, HL, SP: D).
  const source = ['        .ABS', '        . = 100H', '        MVI A,1', '        JMP NOWHERE',
    '        NOP', '        LXI H,1234H', '        .END', ''].join('\n');
  const expected = assembleOnCommandLine(source);
  await assembleInPage(page, source);
  assert.equal(await textOf(page, '#listing'), expected.listing);
  assert.match(await textOf(page, '#console'), /2 errors\./);

  const letters = await page.$$eval('#listing .letter', (marks) => marks.map((m) => ({
    letter: m.textContent, title: m.title, line: m.parentElement.textContent.trimEnd(),
  })));
  assert.deepEqual(letters.map((l) => l.letter), ['U', 'D']);
  assert.match(letters[0].line, /JMP NOWHERE$/);
  assert.match(letters[1].line, /LXI H,1234H$/);
  for (const { title } of letters) assert.ok(title.length > 3 && title !== 'error', title);
  // Each letter says what is wrong on its own line.
  assert.equal(letters[1].title, 'LXI H: the register pair is written HL');

  const items = await page.$$eval('#errors li', (lis) => lis.map((li) => li.textContent));
  assert.equal(items.length, 2);
  assert.match(items[1], /^line 6: D /);
  await page.click('#errors li:nth-child(2)');
  const selected = await page.evaluate(() => ({
    text: document.getSelection().toString(),
    focused: document.activeElement === document.querySelector('#source .cm-content'),
  }));
  assert.deepEqual(selected, { text: '        LXI H,1234H', focused: true });
});

test('a source written for an Intel-style assembler gets one note pointing to the converter', async () => {
  const { page } = playground;
  await assembleInPage(page, '        LXI H,0\n        PUSH PSW\n        .END\n');
  const items = await page.$$eval('#errors li', (lis) => lis.map((li) => li.textContent));
  assert.deepEqual(items, [
    'line 1: D LXI H: the register pair is written HL',
    'line 2: D PUSH PSW: the register pair is written AF',
    'line 1: note: this source looks written for an Intel-style assembler (LXI H, PUSH PSW); '
      + 'as85conv rewrites such a source into this dialect',
  ]);
  assert.match(await textOf(page, '#status'), /2 lines with errors/);
});

test('the Intel HEX download is the companion\'s, and a listing with errors gets none', async () => {
  const { page } = playground;
  const source = '        .ABS\n        . = 2000H\n        MVI A,42H\n        HLT\n        .END\n';
  await assembleInPage(page, source);
  const ihx = await page.evaluate(() => document.getElementById('download-ihx').disabled);
  assert.equal(ihx, false);
  // Worked out by hand: 3 bytes at 2000H (3E 42 76), checksum
  // -(03+20+00+00+3E+42+76) = -0119H -> E7H.
  const download = await readDownload(page, () => page.click('#download-ihx'));
  assert.deepEqual(download, { name: 'PROG.IHX', text: ':032000003E4276E7\r\n:00000001FF\r\n' });

  // The page words the refusal for itself: no file is written in a browser,
  // and it has no --force. The count is on the listing's sixth line (the
  // symbol table's NOWHERE, a blank, JMP, .END, a blank).
  await assembleInPage(page, '        JMP NOWHERE\n        .END\n');
  assert.equal(await page.$eval('#download-ihx', (b) => b.disabled), true);
  assert.equal(await textOf(page, '#ihx-log'), 'No Intel HEX download for this listing:\n'
    + 'PROG.LST:6: the listing counts 1 line(s) with an error letter: correct the source and assemble it again');
  // Wrapped inside the panel, never cut off at its right.
  assert.equal(await page.$eval('#ihx-log', (e) => e.scrollWidth <= e.clientWidth && e.offsetHeight > 0), true);
});

test('a note of the converter is listed by the line of the source', async () => {
  const { page } = playground;
  await page.select('#dialect', 'm80');
  await assembleInPage(page, ['        NOP', "        DB 'a\\n',0", '        END', ''].join('\n'));
  const listed = await page.$$eval('#errors li', (lis) => lis.map((li) => li.textContent));
  assert.equal(listed.length, 1);
  assert.match(listed[0], /^line 2: note: a backslash in a string/);
  await page.select('#dialect', 'as85');
  assert.deepEqual(playground.pageErrors, []);
});

test('an Intel-style source converted in the page assembles, and a refused line keeps the source', async () => {
  const { page } = playground;
  const intel = ['        ORG 100H', '        MVI A,10', '        LXI H,1234H', "        DB 'AB',0", '        END', ''].join('\n');
  await assembleInPage(page, intel);
  await page.select('#dialect', 'intel');
  await page.click('#convert');
  assert.equal(await page.$eval('#dialect', (select) => select.value), 'as85');
  await assembleInPage(page, await sourceInPage(page));
  // Worked out from the 8080 manual: MVI A is 3E, LXI H is 21 with the low
  // byte first, and DB lays its bytes down as written.
  // However the converter spreads them over lines, the bytes follow one
  // another from 0100H.
  const lines = (await textOf(page, '#listing')).split('\n')
    .map((line) => line.match(/^ {2}([0-9A-F]{4}) ((?:[0-9A-F]{2} )*[0-9A-F]{2})/)).filter(Boolean);
  const bytes = [];
  for (const [, address, code] of lines) {
    assert.equal(parseInt(address, 16), 0x100 + bytes.length, `no gap before ${address}`);
    bytes.push(...code.split(' '));
  }
  assert.deepEqual(bytes.join(' '), '3E 0A 21 34 12 41 42 00');

  const z80 = ['        NOP', '        LDIR', '        NOP', '        END', ''].join('\n');
  await assembleInPage(page, z80);
  await page.select('#dialect', 'intel');
  await page.click('#convert');
  assert.equal(await sourceInPage(page), z80);
  const refusals = await page.$$eval('#errors li', (lis) => lis.map((li) => li.textContent));
  assert.ok(refusals.length > 0);
  assert.match(refusals[0], /^line 2: not converted: \S/);
  await page.select('#dialect', 'as85');
  assert.deepEqual(playground.pageErrors, []);
});
