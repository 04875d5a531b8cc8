// The simulator in the page, driven by its buttons: a breakpoint set by a
// click on a listing line, Run, Step, Step over and Continue, with the
// registers and T-states worked out by hand from the 8085's instruction
// timings, and compared with as85sim on the same listing;
// the interrupt buttons reaching their handlers; the page offline.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  artifacts, assembleInPage, assembleOnCommandLine, bin, chooseExample, countdown, openPlayground, press, sourceInPage,
  textOf,
} from './harness.mjs';

let playground;
before(async () => { playground = await openPlayground(); });
after(async () => { await playground?.close(); });

async function shown(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      A: text('reg-A'), B: text('reg-B'), SP: text('reg-SP'), PC: text('reg-PC'),
      cycles: Number(text('cycles')), ending: document.body.dataset.ending,
    };
  });
}

async function clickListingLine(page, pattern) {
  const lines = await page.$$('#listing .line');
  for (const line of lines) {
    if (pattern.test(await line.evaluate((e) => e.textContent))) {
      await line.click();
      return line.evaluate((e) => e.classList.contains('breakpoint'));
    }
  }
  throw new Error('no listing line ' + pattern);
}

// as85sim on the command line's listing of the same source: its summary
// of the registers after the run.
function simulate(source, args) {
  const program = join(bin, 'as85sim');
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-sim-'));
  try {
    writeFileSync(join(folder, 'PROG.ASM'), source);
    execFileSync(join(bin, 'as85'), ['PROG.ASM'], { cwd: folder });
    return execFileSync(program, [...args, 'PROG.LST'], { cwd: folder, encoding: 'latin1' });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// as85sim ends with "PC=2007 A=05 BC=0300 DE=0000 HL=0000 SP=2100 FLAGS"
// and "N instructions, M T-states".
async function assertLikeSimulator(page, source, args, state) {
  const summary = simulate(source, args);
  const match = summary.match(/PC=(\w{4}) A=(\w\w) BC=(\w\w)\w\w DE=\w{4} HL=\w{4} SP=(\w{4}) (\S+)\n\d+ instructions?, (\d+) T-states/);
  assert.ok(match, summary);
  assert.deepEqual(
    { PC: match[1], A: match[2], B: match[3], SP: match[4], flags: match[5], cycles: Number(match[6]) },
    { PC: state.PC, A: state.A, B: state.B, SP: state.SP, flags: await textOf(page, '#flags'), cycles: state.cycles },
    `as85sim ${args.join(' ')}`);
}

test('breakpoint, run, step, continue and step over give the registers and T-states of the manual', async () => {
  const { page } = playground;
  await assembleInPage(page, countdown);
  assert.equal(await clickListingLine(page, /LOOP:\s+ADD B/), true);

  await press(page, 'run');
  const first = await shown(page);
  assert.deepEqual(first, { A: '05', B: '03', SP: '2100', PC: '2007', cycles: 24, ending: 'breakpoint' });
  await assertLikeSimulator(page, countdown, ['--break', '2007'], first);
  assert.match(await page.$eval('#listing .current', (e) => e.textContent), /LOOP:\s+ADD B/);

  await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '08', B: '03', SP: '2100', PC: '2008', cycles: 28, ending: 'stepped' });
  assert.deepEqual(await page.$$eval('.registers .changed', (e) => e.map((x) => x.id).sort()),
    ['pair-PSW', 'reg-A', 'reg-PC']);
  assert.equal(await textOf(page, '#flags'), '--------');  // 8: no sign, not zero, odd parity
  await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '08', B: '02', SP: '2100', PC: '2009', cycles: 32, ending: 'stepped' });

  await press(page, 'continue');
  assert.deepEqual(await shown(page), { A: '08', B: '02', SP: '2100', PC: '2007', cycles: 42, ending: 'breakpoint' });
  await press(page, 'continue');
  assert.deepEqual(await shown(page), { A: '0A', B: '01', SP: '2100', PC: '2007', cycles: 60, ending: 'breakpoint' });

  // Off again; then through the loop's end to the CALL, and over it.
  assert.equal(await clickListingLine(page, /LOOP:\s+ADD B/), false);
  for (let i = 0; i < 3; i++) await press(page, 'step');
  assert.deepEqual(await shown(page), { A: '0B', B: '00', SP: '2100', PC: '200C', cycles: 75, ending: 'stepped' });
  assert.match(await textOf(page, '#flags'), /^-Z/);
  await press(page, 'step-over');
  const over = await shown(page);
  assert.deepEqual(over, { A: '0C', B: '00', SP: '2100', PC: '200F', cycles: 107, ending: 'returned' });
  await assertLikeSimulator(page, countdown, ['--break', '200F'], over);
  await press(page, 'step');
  const end = await shown(page);
  assert.deepEqual(end, { A: '0C', B: '00', SP: '2100', PC: '2010', cycles: 112, ending: 'stepped' });
  await assertLikeSimulator(page, countdown, [], end);
  // PC is past the HLT, but the processor is at it: the HLT's line is marked.
  assert.equal(await textOf(page, '#next-instruction'), 'halted at 200F: HLT');
  assert.match(await page.$eval('#listing .current', (e) => e.textContent), /HLT\s+; 200F/);

  // Run starts again from the top and, without the breakpoint, halts.
  await press(page, 'run');
  assert.deepEqual(await shown(page), { A: '0C', B: '00', SP: '2100', PC: '2010', cycles: 112, ending: 'halted' });
  assert.deepEqual(playground.pageErrors, []);
});

test('the stack shows the return address of the CALL, and step out returns from the routine', async () => {
  const { page } = playground;
  await assembleInPage(page, countdown);
  await clickListingLine(page, /SUB:\s+INR A/);
  await press(page, 'run');
  // LXI, MVI, MVI (24), the loop twice taken (36) and once not (15), CALL 18.
  assert.deepEqual(await shown(page), { A: '0B', B: '00', SP: '20FE', PC: '2010', cycles: 93, ending: 'breakpoint' });
  const rows = await page.$$eval('#stack tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.deepEqual(rows[0], ['SP', '20FE', '200F', 'return address of CALL SUB at 200C']);
  assert.deepEqual(rows[1], ['', '2100', '0000', '']);
  await press(page, 'step-out');
  // INR A 4 and RET 10.
  const out = await shown(page);
  assert.deepEqual(out, { A: '0C', B: '00', SP: '2100', PC: '200F', cycles: 107, ending: 'returned' });
  await assertLikeSimulator(page, countdown, ['--break', '200F'], out);
});

const spin = `        .ABS
        . = 2000H
START:  LXI SP,2100H    ; 10
        MVI A,08H       ; 7
        SIM             ; 4
        EI              ; 4
SPIN:   NOP             ; 4
        JMP SPIN        ; 10
        .END START
`;

test('a run pauses at the T-state limit, and with none runs until Stop', async () => {
  const { page } = playground;
  await assembleInPage(page, spin);
  await page.$eval('#run-limit', (field) => { field.value = '1000'; });
  await press(page, 'run');
  // 25 states to SPIN, then 14 a turn: the first count at or past 1000 is
  // 25 + 14 * 69 + 4 + 10.
  assert.deepEqual(await shown(page), { A: '08', B: '00', SP: '2100', PC: '2007', cycles: 1005, ending: 'budget' });
  await page.$eval('#run-limit', (field) => { field.value = 'none'; });
  await page.click('#continue');
  await page.waitForFunction(() => Number(document.getElementById('cycles').textContent) > 0 &&
    !document.getElementById('stop').disabled);
  await new Promise((resume) => setTimeout(resume, 300));
  await press(page, 'stop');
  const stopped = await shown(page);
  assert.equal(stopped.ending, 'stopped');
  assert.ok(stopped.cycles > 1005, String(stopped.cycles));
  await page.$eval('#run-limit', (field) => { field.value = '20000000'; });
});

// A handler at each vector loads its own number into A and halts.
const interrupts = `        .ABS
        . = 24H
        MVI A,1
        HLT
        . = 2CH
        MVI A,2
        HLT
        . = 34H
        MVI A,3
        HLT
        . = 3CH
        MVI A,4
        HLT
        . = 2000H
START:  LXI SP,2100H
        MVI A,08H       ; SIM: set the masks, all three open
        SIM
        EI              ; interrupts are taken from after the next instruction on
SPIN:   NOP             ; 2007
        JMP SPIN        ; 2008
        .END START
`;

test('each interrupt button reaches its handler', async () => {
  const { page } = playground;
  await assembleInPage(page, interrupts);
  await clickListingLine(page, /JMP SPIN/);
  for (const [button, a, vector] of [['trap', '01', 0x24], ['rst75', '04', 0x3C], ['rst65', '03', 0x34],
    ['rst55', '02', 0x2C]]) {
    await press(page, 'run');
    assert.deepEqual({ PC: (await shown(page)).PC, ending: (await shown(page)).ending },
      { PC: '2008', ending: 'breakpoint' }, button);
    await page.click('#' + button);
    await press(page, 'continue');
    const state = await shown(page);
    // Halted after the handler's HLT, with the JMP's address on the stack.
    assert.deepEqual({ A: state.A, SP: state.SP, PC: state.PC, ending: state.ending },
      { A: a, SP: '20FE', PC: (vector + 3).toString(16).toUpperCase().padStart(4, '0'), ending: 'halted' }, button);
    await page.select('#memory-follow', 'SP');
    const stacked = await page.$$eval('#memory td[data-address="20FE"], #memory td[data-address="20FF"]',
      (cells) => cells.map((cell) => cell.textContent));
    assert.deepEqual(stacked, ['08', '20'], button);
  }
});

test('a screenshot of a debugging session is saved for a person to look at', async () => {
  const { page } = playground;
  await chooseExample(page, 'multiply.asm');
  await clickListingLine(page, /SKIP:\s+XCHG/);
  await press(page, 'run');
  await press(page, 'step');
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, 'playground.png');
  await page.screenshot({ path, fullPage: true });
  assert.ok(existsSync(path));
});

test('a register takes a number as a command line does: a digit first, 10. for ten', async () => {
  const { page } = playground;
  await assembleInPage(page, countdown);
  const edit = async (typed) => {
    await page.click('#reg-B');
    const offered = await page.$eval('#reg-B input', (field) => field.value);
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
    return { offered, shown: await textOf(page, '#reg-B') };
  };
  assert.equal((await edit('10.')).shown, '0A');
  assert.equal((await edit('0FFH')).shown, 'FF');
  // FF is a name in a source, so it is refused; the field offers 0FF.
  assert.deepEqual(await edit('FF'), { offered: '0FF', shown: 'FF' });
  assert.equal((await edit('17Q')).shown, '0F');
  assert.equal((await edit('0x12')).shown, '0F');
});

test('registers read in decimal and signed decimal, and take a negative number back', async () => {
  const { page } = playground;
  // A = FBH (251, -5), BC = 8001H (32769, -32767), SP = 20FEH stays hexadecimal.
  await assembleInPage(page, `        .ABS
        . = 2000H
START:  LXI SP,20FEH
        MVI A,0FBH
        LXI BC,8001H
        HLT
        .END START
`);
  for (let i = 0; i < 3; i++) await press(page, 'step');
  const read = () => page.evaluate(() => ['reg-A', 'pair-BC', 'reg-SP', 'reg-F']
    .map((id) => document.getElementById(id).textContent));
  const flagsBefore = (await read())[3];
  const views = {};
  for (const view of ['unsigned', 'signed', 'hex']) {
    await page.select('#register-view', view);
    views[view] = (await read()).slice(0, 3);
  }
  assert.deepEqual(views, {
    unsigned: ['251', '32769', '20FE'], signed: ['-5', '-32767', '20FE'], hex: ['FB', '8001', '20FE'],
  });
  await page.select('#register-view', 'signed');
  const edit = async (id, typed) => {
    await page.click(id);
    const offered = await page.$eval(`${id} input`, (field) => field.value);
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
    return { offered, shown: await textOf(page, id) };
  };
  // A number reads as on a command line (10. is ten); -128 is the lowest a
  // byte holds, so -129. is refused and the value stays.
  assert.deepEqual(await edit('#reg-A', '-128.'), { offered: '-5.', shown: '-128' });
  assert.deepEqual(await edit('#reg-A', '-129.'), { offered: '-128.', shown: '-128' });
  assert.deepEqual(await edit('#reg-B', '100.'), { offered: '-128.', shown: '100' });
  await page.select('#register-view', 'hex');
  assert.deepEqual((await read()).slice(0, 2), ['80', '6401']);
  assert.equal((await read())[3], flagsBefore);
});

test('the page keeps working with the network cut off after loading, reload included', async () => {
  const { page } = playground;
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForSelector('body[data-ready="1"]');
  // Both: the server stops, and the page's own requests fail.
  playground.stopServer();
  await page.setOfflineMode(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]');
    await page.waitForFunction(() => document.querySelectorAll('#examples option').length > 1);
    await chooseExample(page, 'multiply.asm');
    const expected = assembleOnCommandLine(await sourceInPage(page), 'multiply.asm');
    assert.equal(await textOf(page, '#listing'), expected.listing);
    await press(page, 'run');
    // multiply.asm leaves 1234H * 0AH = 0B608H in HL, then halts.
    assert.equal(await textOf(page, '#pair-HL'), 'B608');
    assert.equal((await shown(page)).ending, 'halted');
  } finally {
    await page.setOfflineMode(false);
  }
});
