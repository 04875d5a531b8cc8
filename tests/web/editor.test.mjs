// The source editor, driven as a person drives it: typing a faulty line
// underlines it with what is wrong, a hover describes the word under the
// pointer, a click in the gutter sets a breakpoint that stops a run (and
// moves with its line as the text changes), and a source in an Intel-style
// dialect is converted on the fly with its errors and current line shown on
// its own lines.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  assembleInPage, bin, countdown, openPlayground, pasteSource, press, sourceInPage, textOf,
} from './harness.mjs';

let playground;
before(async () => { playground = await openPlayground(); });
after(async () => { await playground?.close(); });

// The editor's line n (from 1) as shown (a short source shows every line):
// its text, and whether it is underlined.
async function editorLine(page, n) {
  return page.evaluate((number) => {
    const line = document.querySelectorAll('#source .cm-line')[number - 1];
    return line ? { text: line.textContent, underlined: !!line.querySelector('.cm-lintRange-error') } : null;
  }, n);
}

// Moves the pointer onto the first element of selector whose text matches
// and returns the text of the tooltip that opens.
async function hoverText(page, selector, pattern, tooltip = '.cm-tooltip-hover') {
  const spans = await page.$$(selector);
  for (const span of spans) {
    if (pattern.test(await span.evaluate((e) => e.textContent))) {
      const box = await span.boundingBox();
      await page.mouse.move(box.x + 2, box.y + box.height / 2);
      // Shown: CodeMirror parks a tooltip it cannot place far above the page.
      await page.waitForFunction((selector) => document.querySelector(selector)?.getBoundingClientRect().top >= 0,
        { timeout: 3000 }, tooltip);
      const text = await page.$eval(tooltip, (e) => e.textContent);
      await page.mouse.move(0, 0);
      await page.waitForFunction(() => !document.querySelector('.cm-tooltip-hover'));
      return text;
    }
  }
  throw new Error(`no ${selector} ${pattern}`);
}

// Clicks the breakpoint gutter beside the editor's line n.
async function clickGutter(page, n) {
  const box = await page.evaluate((number) => {
    const line = [...document.querySelectorAll('#source .cm-line')][number - 1];
    const gutter = document.querySelector('#source .cm-breakpoints').getBoundingClientRect();
    const row = line.getBoundingClientRect();
    return { x: gutter.x + gutter.width / 2, y: row.y + row.height / 2 };
  }, n);
  await page.mouse.click(box.x, box.y);
}

// The lines with a breakpoint mark in the gutter.
const gutterLines = (page) => page.evaluate(() => {
  const tops = [...document.querySelectorAll('#source .cm-line')].map((l) => l.getBoundingClientRect().top);
  return [...document.querySelectorAll('#source .cm-breakpoints .cm-gutterElement')]
    .filter((e) => e.textContent === '●' && getComputedStyle(e).visibility !== 'hidden')
    .map((e) => tops.findIndex((top) => Math.abs(top - e.getBoundingClientRect().top) < 2) + 1);
});

// The registers, and the editor's line marked as the processor's: its number and text.
const shown = (page) => page.evaluate(() => {
  const lines = [...document.querySelectorAll('#source .cm-line')];
  const current = lines.findIndex((line) => line.classList.contains('cm-current-instruction'));
  return {
    A: document.getElementById('reg-A').textContent,
    PC: document.getElementById('reg-PC').textContent,
    cycles: Number(document.getElementById('cycles').textContent),
    ending: document.body.dataset.ending,
    current: current < 0 ? null : `${current + 1}: ${lines[current].textContent}`,
  };
});

const program = ['        .ABS', '        . = 100H', '        MVI A,0FFH', '        .END', ''].join('\n');

test('typing a faulty line underlines it with what is wrong, and undo takes it back', async () => {
  const { page } = playground;
  await assembleInPage(page, program);
  assert.deepEqual(await editorLine(page, 3), { text: '        MVI A,0FFH', underlined: false });

  // A new line 4 with a pair written the Intel way (LXI takes BC, DE, HL, SP).
  await page.click('#source .cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('Home');
  await page.keyboard.up('Control');
  for (let i = 0; i < 2; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await page.keyboard.type('LXI H,1234H');
  await page.waitForSelector('#source .cm-lintRange-error');
  assert.deepEqual(await editorLine(page, 4), { text: '\tLXI H,1234H', underlined: true });
  assert.deepEqual(await editorLine(page, 3), { text: '        MVI A,0FFH', underlined: false });
  assert.equal(await hoverText(page, '#source .cm-lintRange-error', /LXI/, '.cm-tooltip-lint'),
    'D: LXI H: the register pair is written HL');

  // Undo, a word at a time, back to the text before the typing.
  for (let i = 0; i < 6 && (await sourceInPage(page)) !== program; i++) {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyZ');
    await page.keyboard.up('Control');
  }
  assert.equal(await sourceInPage(page), program);
  await page.waitForFunction(() => !document.querySelector('#source .cm-lintRange-error'));
  // Escape, then Tab leaves the editor instead of inserting a tab.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('#source')), false);
  assert.equal(await sourceInPage(page), program);
  assert.deepEqual(playground.pageErrors, []);
});

test('a hover gives a number\'s value and a name\'s from the last assembly', async () => {
  const { page } = playground;
  await assembleInPage(page, ['        .ABS', '        . = 2000H', 'START:  MVI A,0FFH', '        JMP START', '        .END', ''].join('\n'));
  // 0FFH is 255, eight ones in binary; START is the address of its line.
  assert.equal(await hoverText(page, '#source .cm-line span', /^0FFH$/), '00FFH = 255. = 0000 0000 1111 1111#');
  assert.equal(await hoverText(page, '#source .cm-line span', /^START$/), 'START (label) 2000H = 8192. = 0010 0000 0000 0000#');
});

// countdown (harness.mjs) on the 8085.
test('a click in the gutter sets a breakpoint that stops the run, and it moves with its line', async () => {
  const { page } = playground;
  await assembleInPage(page, countdown);
  await clickGutter(page, 9);
  assert.deepEqual(await gutterLines(page), [9]);
  assert.match(await page.$eval('#listing .breakpoint', (e) => e.textContent), /CALL SUB/);
  // 10 + 7 + 7, then the loop: twice 4 + 4 + 10 and once 4 + 4 + 7: 75 T-states, A = 5 + 3 + 2 + 1.
  await press(page, 'run');
  assert.deepEqual(await shown(page),
    { A: '0B', PC: '200C', cycles: 75, ending: 'breakpoint', current: '9:         CALL SUB        ; 200C' });

  // A comment typed at the top moves the line to 10; assembled again, the
  // breakpoint is still on the CALL.
  await page.click('#source .cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('Home');
  await page.keyboard.up('Control');
  await page.keyboard.type('; count down\n');
  assert.deepEqual(await gutterLines(page), [10]);
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await press(page, 'run');
  assert.equal((await shown(page)).current, '10:         CALL SUB        ; 200C');
  assert.equal((await shown(page)).ending, 'breakpoint');

  // Off again, with F9 on the line: the run goes on to the HLT (+18 CALL,
  // 4 INR, 10 RET, 5 HLT).
  await page.click('#source .cm-line:nth-child(10)');
  await page.keyboard.press('F9');
  assert.deepEqual(await gutterLines(page), []);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('F9');
  assert.deepEqual(await gutterLines(page), [9]);
  await clickGutter(page, 9);
  assert.deepEqual(await gutterLines(page), []);
  assert.equal(await page.$('#listing .breakpoint'), null);
  await press(page, 'run');
  assert.deepEqual(await shown(page),
    { A: '0C', PC: '2010', cycles: 112, ending: 'halted', current: '11:         HLT             ; 200F' });
  assert.deepEqual(playground.pageErrors, []);
});

// Written for an Intel-style assembler: numbers are decimal, a macro's
// expansion comes after its call in the converted text, so the lines after
// it have other numbers there than in the source.
const intelSource = `; Intel style
DOUBLE  MACRO
        ADD A
        ENDM
        ORG 100H
        MVI A,10
        DOUBLE
        DOUBLE
        JMP NOWHERE
        HLT
        END
`;

function convertOnCommandLine(source, dialect) {
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-conv-'));
  try {
    writeFileSync(join(folder, 'PROG.ASM'), source);
    execFileSync(join(bin, 'as85conv'), ['--dialect', dialect, 'PROG.ASM', '-o', 'OUT.ASM'], { cwd: folder, stdio: 'ignore' });
    return readFileSync(join(folder, 'OUT.ASM'), 'latin1');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('in the Intel dialect the source is converted on the fly, and errors and the current line are its own', async () => {
  const { page } = playground;
  await page.select('#dialect', 'intel');
  await assembleInPage(page, intelSource);
  // The converter refuses the undefined name on line 9, before the assembler sees it.
  await page.waitForSelector('#source .cm-lintRange-error');
  assert.equal((await editorLine(page, 9)).underlined, true);
  const errors = await page.$$eval('#errors li', (items) => items.map((item) => item.textContent));
  assert.equal(errors.length, 1);
  assert.match(errors[0], /^line 9: not converted: .*NOWHERE/);
  assert.equal(await sourceInPage(page), intelSource, 'the source is never replaced');

  // Fixed, and stepped: MVI A,10 (decimal), then the two expansions of the
  // macro, each on the line of its body; 10 doubled twice is 40, 28H.
  const fixed = intelSource.replace('JMP NOWHERE', 'JMP 100H');
  await assembleInPage(page, fixed);
  assert.equal(await page.$('#errors li'), null);
  // The converted text is one click away, as the converter writes it.
  assert.equal(await page.$eval('#converted-panel', (e) => e.hidden), false);
  await page.click('#converted-panel summary');
  assert.equal(await textOf(page, '#converted'), convertOnCommandLine(fixed, 'intel'));

  await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '0A', PC: '0102', cycles: 7, ending: 'stepped', current: '3:         ADD A' });
  await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '14', PC: '0103', cycles: 11, ending: 'stepped', current: '3:         ADD A' });
  await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '28', PC: '0104', cycles: 15, ending: 'stepped', current: '9:         JMP 100H' });

  // A breakpoint in the macro's body stops in each expansion.
  await clickGutter(page, 3);
  assert.equal(await page.$$eval('#listing .breakpoint', (lines) => lines.length), 2);
  await press(page, 'run');
  assert.deepEqual(await shown(page), { A: '0A', PC: '0102', cycles: 7, ending: 'breakpoint', current: '3:         ADD A' });
  await press(page, 'continue');
  assert.deepEqual(await shown(page), { A: '14', PC: '0103', cycles: 11, ending: 'breakpoint', current: '3:         ADD A' });
  await page.select('#dialect', 'as85');
  assert.deepEqual(playground.pageErrors, []);
});

// The words each class takes, by the dialects' token rules: a label before
// its colon, the statement's mnemonic or directive, a register, numbers
// with their suffixes, a character constant, .ASCII's delimited text, a
// comment; in the Intel style a definition by EQU and a label without colon;
// in AS its own numbers and operators.
test('the highlighting reads each dialect as its rules do', async () => {
  const { page } = playground;
  const classesOf = () => page.$$eval('#source .cm-line', (lines) => lines.map((line) =>
    [...line.querySelectorAll('[class*="tok-"]')].map((span) =>
      `${span.textContent}=${[...span.classList].filter((c) => c.startsWith('tok-')).map((c) => c.slice(4)).join('.')}`)));
  await pasteSource(page, [
    "LOOP:   MVI A,10.       ; ten",
    "        .ASCII /HI;/",
    "        CPI 'A'",
    "X = 1B + 101#",
  ].join('\n'));
  assert.deepEqual(await classesOf(), [
    ['LOOP=labelName', ':=punctuation', 'MVI=keyword', 'A=atom', ',=punctuation', '10.=number', '; ten=comment'],
    ['.ASCII=meta', '/HI;/=string'],
    ['CPI=keyword', "'A'=string"],
    ['X=labelName', '==operator', '1B=number', '+=operator', '101#=number'],
  ]);

  await page.select('#dialect', 'intel');
  await pasteSource(page, [
    'COUNT   EQU 10',
    'START   LXI H,0FFH',
    "        DB 'IT''S'",
  ].join('\n'));
  assert.deepEqual(await classesOf(), [
    ['COUNT=labelName', 'EQU=meta', '10=number'],
    ['START=labelName', 'LXI=keyword', 'H=atom', ',=punctuation', '0FFH=number'],
    ['DB=meta', "'IT''S'=string"],
  ]);
  // AS's own numbers are faults in the Intel style, numbers in AS.
  await pasteSource(page, '        MVI A,0x1F\n');
  assert.deepEqual((await classesOf())[0], ['MVI=keyword', 'A=atom', ',=punctuation', '0x1F=invalid']);
  await page.select('#dialect', 'as');
  assert.deepEqual((await classesOf())[0], ['MVI=keyword', 'A=atom', ',=punctuation', '0x1F=number']);

  // AS: a label in column 1 without its colon, 0x and $ numbers, C's
  // operators, an escaped quote, ? for a place without a value.
  await pasteSource(page, [
    'OUT     ani     0x7F & ~$20 << 1',
    '        db      "a\\"b", ?',
  ].join('\n'));
  assert.deepEqual(await classesOf(), [
    ['OUT=labelName', 'ani=keyword', '0x7F=number', '&=operator', '~=operator', '$20=number', '<<=operator', '1=number'],
    ['db=meta', '"a\\"b"=string', ',=punctuation', '?=atom'],
  ]);
  await page.select('#dialect', 'as85');
});

test('a hover over a mnemonic shows its forms with bytes and T-states on both processors', async () => {
  const { page } = playground;
  await pasteSource(page, '        MOV A,B\n');
  const box = await (await page.$('#source .tok-keyword')).boundingBox();
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.querySelector('.cm-tooltip-hover table')?.getBoundingClientRect().top >= 0);
  const rows = await page.$$eval('.cm-tooltip-hover tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  // The 8085 manual: MOV r,r is one byte in 4 T-states (5 on the 8080);
  // with memory, 7 on both.
  assert.deepEqual(rows, [
    ['Form', 'Bytes', '8085 T-states', '8080 T-states'],
    ['MOV r,r', '1', '4', '5'],
    ['MOV r,M', '1', '7', '7'],
    ['MOV M,r', '1', '7', '7'],
  ]);
  await page.mouse.move(0, 0);
});

// The fault: a dialect kept in the browser from another version of the
// page, which the menu does not offer, left the menu blank and every check
// refused.
test('a kept dialect the menu does not offer falls back to this assembler\'s', async () => {
  const { page } = playground;
  await page.evaluate(() => localStorage.setItem('as85-playground-dialect', 'z80'));
  await page.reload();
  await page.waitForSelector('body[data-ready="1"]');
  assert.equal(await page.$eval('#dialect', (menu) => menu.value), 'as85');
  assert.equal(await page.evaluate(() => localStorage.getItem('as85-playground-dialect')), 'as85');
  await assembleInPage(page, program);
  assert.match(await textOf(page, '#status'), /no errors/);
});
