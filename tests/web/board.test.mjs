// The boards in the page: our monitor on the drawn sdk85 kit (its sign-on,
// a SUBST MEM session typed with the key buttons and an EXAM REG session
// with the keyboard shortcuts, GO, SINGLE STEP by TRAP), the minimax85
// echo through the terminal, the lab's LEDs and switches, and a ROM loaded
// through the ROM input in the monitor's place. Each display is worked out
// from the monitor's rules (examples/sdk85mon.asm: after reset the user's
// PC is 2000H; RST 1 shows the PC after it and the byte there; a lit point
// is '.' after its digit; RAM holds 00H at power-on) and, where the keys
// are the same, compared with as85sim --board on the command line.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifacts, assembleInPage, bin, chooseExample, openPlayground, textOf } from './harness.mjs';

let playground;
before(async () => { playground = await openPlayground(); });
after(async () => { await playground?.close(); });

const boardSeconds = async (page) => parseFloat(await textOf(page, '#board-time'));

// Waits until the board's own time has passed `seconds` beyond now.
async function boardWaits(page, seconds) {
  const from = await boardSeconds(page);
  await page.waitForFunction((until) => parseFloat(document.getElementById('board-time').textContent) >= until,
    {}, from + seconds);
}

async function chooseBoard(page, name) {
  await page.select('#board', name);
  await page.waitForFunction(() => !document.getElementById('board-panel').hidden);
  await boardWaits(page, 0.05);
}

const displayShows = (page, text) => page.waitForFunction(
  (expected) => document.getElementById('display').textContent === expected, { timeout: 10_000 }, text)
  .catch(async () => assert.fail(`display "${await textOf(page, '#display')}", expected "${text}"`));

// Each key clicked as a person would, the next one 0.1 s of the board's
// time later (held 20 ms by the board, the monitor's debounce well past).
async function clickKeys(page, keys) {
  for (const name of keys.split(' ')) {
    await page.click('#key-' + name.toLowerCase());
    await boardWaits(page, 0.1);
  }
}

// The same keys through as85sim --board sdk85: its display: line.
function simulatorDisplay(keys, source) {
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-board-'));
  try {
    const args = ['--board', 'sdk85', '--keys', keys];
    if (source) {
      writeFileSync(join(folder, 'PROG.ASM'), source);
      execFileSync(join(bin, 'as85'), ['PROG.ASM'], { cwd: folder });
      args.push('PROG.LST');
    }
    const summary = execFileSync(join(bin, 'as85sim'), args, { cwd: folder, encoding: 'latin1' });
    return summary.match(/^display: (.*)$/m)[1];
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('sdk85 runs our monitor: the sign-on drawn from its segments', async () => {
  const { page } = playground;
  await chooseBoard(page, 'sdk85');
  await displayShows(page, '- 80 85');
  // A dash lights g alone, a dark digit nothing, an 8 all seven segments.
  const lit = await page.$$eval('#display svg', (digits) => digits.map((d) => d.querySelectorAll('.lit').length));
  assert.deepEqual(lit, [1, 0, 7, 6, 7, 5]);
  await page.screenshot({ path: join(artifacts, 'playground-kit.png') });
});

test('SUBST MEM with the key buttons, EXAM REG with the keyboard: as as85sim shows them', async () => {
  const { page } = playground;
  await chooseBoard(page, 'sdk85');
  await displayShows(page, '- 80 85');
  await clickKeys(page, 'SUBST NEXT 3 E NEXT');
  await displayShows(page, '2001 00.');
  // By the keyboard: X EXAM REG, B, 7, Enter EXEC: the command ends with
  // the prompt, a dash alone; X, B: register B holds what was typed; M
  // SUBST MEM, 2 0 0 0, Space NEXT: the byte the buttons put there.
  await page.focus('#kit');
  const typeKeys = async (keys) => {
    for (const key of keys) {
      await page.keyboard.press(key);
      await boardWaits(page, 0.1);
    }
  };
  await typeKeys(['x', 'b', '7', 'Enter']);
  await displayShows(page, '-      ');
  await typeKeys(['x', 'b']);
  await displayShows(page, '   b 07.');
  await typeKeys(['m', '2', '0', '0', '0', ' ']);
  await displayShows(page, '2000 3E.');
  assert.equal(simulatorDisplay('SUBST NEXT 3 E NEXT EXAM B 7 EXEC EXAM B SUBST 2 0 0 0 NEXT'), '2000 3E.');
});

// LXI SP,20C0H (31 C0 20) at 2000H, the user's stack as the monitor's
// reset leaves it; LDA 2050H (3A 50 20) at 2003H, INR A (3C) at 2006H,
// STA 2050H (32 50 20) at 2007H, RST 1 (CF) at 200AH: each run counts one
// more in 2050H and breaks with the PC after the RST, 200BH, where RAM
// holds 00H.
const counter = `        .ABS
        . = 2000H
START:  LXI SP,20C0H
        LDA 2050H
        INR A
        STA 2050H
        RST 1
        .END START
`;

test('a program assembled in the page runs on the kit, then again by GO, then by SINGLE STEP', async () => {
  const { page } = playground;
  await chooseBoard(page, 'sdk85');
  await assembleInPage(page, counter);
  await displayShows(page, '200b 00');
  await clickKeys(page, 'GO 2 0 0 0 EXEC');
  await displayShows(page, '200b 00');
  await clickKeys(page, 'SUBST 2 0 5 0 NEXT');
  await displayShows(page, '2050 02.');
  assert.equal(simulatorDisplay('GO 2 0 0 0 EXEC SUBST 2 0 5 0 NEXT', counter), '2050 02.');
  // After RESET the PC is 2000H again; each NEXT runs one instruction
  // (TRAP from the 8155's timer) and shows the next PC and its byte.
  await clickKeys(page, 'RESET STEP');
  await displayShows(page, '2000. 31');
  await clickKeys(page, 'NEXT');
  await displayShows(page, '2003. 3A');
  await clickKeys(page, 'NEXT');
  await displayShows(page, '2006. 3C');
  assert.equal(simulatorDisplay('RESET STEP NEXT NEXT', counter), '2006. 3C');
});

test('minimax85 echoes what is typed at the terminal, a line feed after Enter', async () => {
  const { page } = playground;
  await chooseBoard(page, 'minimax85');
  await chooseExample(page, 'echo.asm');
  await boardWaits(page, 0.05);
  await page.click('#terminal');
  await page.keyboard.type('hi');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('terminal').textContent === 'hi\r\n', { timeout: 10_000 })
    .catch(async () => assert.fail(JSON.stringify(await textOf(page, '#terminal'))));
});

// The lab's 8255 at 00H-03H: port A drives the LEDs, port B reads the
// switches; 82H is mode 0 with A out and B in.
test('lab: a program copies the switches clicked onto the LEDs; a breakpoint stops it, Step goes on', async () => {
  const { page } = playground;
  await chooseBoard(page, 'lab');
  await assembleInPage(page, `        .ABS
        . = 2000H
START:  MVI A,82H
        OUT 03H
COPY:   IN 01H
        OUT 00H
        JMP COPY
        .END START
`);
  const ledsShow = (text) => page.waitForFunction((expected) => document.getElementById('leds').textContent === expected,
    { timeout: 10_000 }, text);
  await ledsShow('00000000');
  await page.click('#switch-5');
  await page.click('#switch-2');
  await ledsShow('00100100');
  assert.deepEqual(await page.$$eval('#leds .led', (all) => all.map((led) => led.classList.contains('lit'))),
    [false, false, true, false, false, true, false, false]);
  await page.click('#switch-5');
  await ledsShow('00000100');
  // A breakpoint stops the board's run at OUT 00H (MVI 2000H, OUT 03H
  // 2002H, IN 01H 2004H), with A as the switches read; Step goes on to JMP.
  const outLine = await page.$$eval('#listing .line', (lines) => lines.findIndex((l) => /OUT 00H/.test(l.textContent)));
  await (await page.$$('#listing .line'))[outLine].click();
  await page.waitForFunction(() => document.body.dataset.ending === 'breakpoint');
  assert.deepEqual([await textOf(page, '#reg-PC'), await textOf(page, '#reg-A')], ['2006', '04']);
  await page.click('#step');
  assert.equal(await textOf(page, '#reg-PC'), '2008');
  await (await page.$$('#listing .line'))[outLine].click();  // the breakpoint off again, for the next test
});

// The ROM writes 1 2 3 4 and 5 6 into the 8279's display RAM: command 90H
// (write from position 0, incrementing), then a byte a digit (bits e f g
// point a b c d from bit 0: 1 is b c, 60H; 2 a b d e g, B5H; 3 a b c d g,
// F4H; 4 b c f g, 66H; 5 a c d f g, D6H; 6 a c d e f g, D7H).
const displayRom = [
  0x21, 0x14, 0x00,  // 0000 LXI H,0014H
  0x3E, 0x90,        // 0003 MVI A,90H
  0x32, 0x00, 0x19,  // 0005 STA 1900H
  0x06, 0x06,        // 0008 MVI B,6
  0x7E,              // 000A MOV A,M
  0x32, 0x00, 0x18,  // 000B STA 1800H
  0x23,              // 000E INX H
  0x05,              // 000F DCR B
  0xC2, 0x0A, 0x00,  // 0010 JNZ 000AH
  0x76,              // 0013 HLT
  0x60, 0xB5, 0xF4, 0x66, 0xD6, 0xD7,
];

// The board starts at reset with the ROM in place; with a program in the
// page it starts at the program, so RESET is pressed to see the ROM.
test('a ROM loaded through the ROM input takes the monitor\'s place; one past the ROM is refused', async () => {
  const { page } = playground;
  await chooseBoard(page, 'sdk85');
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-rom-'));
  try {
    const own = join(folder, 'SHOW.BIN');
    writeFileSync(own, Buffer.from(displayRom));
    await (await page.$('#rom-file')).uploadFile(own);
    await page.waitForFunction(() => !document.getElementById('rom-own').hidden);
    const romName = () => page.$eval('#rom-name', (e) => ({ text: e.textContent, whole: e.scrollWidth <= e.clientWidth }));
    assert.deepEqual(await romName(), { text: 'SHOW.BIN', whole: true });
    await clickKeys(page, 'RESET');
    await displayShows(page, '1234 56');
    const big = join(folder, 'BIG.BIN');
    writeFileSync(big, Buffer.alloc(0x1001));
    await (await page.$('#rom-file')).uploadFile(big);
    await page.waitForFunction(() => document.getElementById('stop-reason').textContent.startsWith('ROM refused'));
    assert.equal(await textOf(page, '#stop-reason'),
      'ROM refused: BIG.BIN: a byte at 1000H lies outside the ROM of board sdk85');
    await clickKeys(page, 'RESET');
    await displayShows(page, '1234 56');
    assert.deepEqual(await romName(), { text: 'SHOW.BIN', whole: true });
    await page.click('#rom-own');
    await page.waitForFunction(() => document.getElementById('rom-own').hidden);
    assert.deepEqual(await romName(), { text: 'the board\'s own', whole: true });
    await boardWaits(page, 0.05);
    await clickKeys(page, 'RESET');
    await displayShows(page, '- 80 85');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  await page.select('#board', '');
  await page.waitForFunction(() => document.getElementById('board-panel').hidden);
});

// The registers and memory follow a board's run as it goes: D and the byte
// at 2050H are set once, then the program spins, so they can show 77 only
// from a refresh during the run. A byte being changed meanwhile keeps its
// field and what was typed in it.
test('while a board runs, its registers and memory are shown as they change, before any stop', async () => {
  const { page } = playground;
  await chooseBoard(page, 'lab');
  await page.select('#memory-follow', 'address');
  // A load shows the memory around the start, 1FF0H-206FH.
  await assembleInPage(page, '        .ABS\n        . = 2000H\nSTART:  MVI D,77H\n        MVI A,77H\n        STA 2050H\n' +
    'SPIN:   JMP SPIN\n        .END START\n');
  await page.waitForFunction(() => document.getElementById('reg-D').textContent === '77', { timeout: 10_000 });
  await page.waitForFunction(() => document.querySelector('#memory td[data-address="2050"]')?.textContent === '77',
    { timeout: 10_000 });
  // Clicked from inside the page: a cell found first and clicked after may
  // already have been redrawn.
  await page.$eval('#memory td[data-address="2051"]', (cell) => cell.click());
  await page.keyboard.type('5');
  await new Promise((resume) => setTimeout(resume, 800));
  assert.equal(await page.$eval('#memory td[data-address="2051"] input', (field) => field.value), '5',
    'three refreshes later the field is still there');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#memory input'));
  assert.equal(await page.$eval('#memory td[data-address="2051"]', (cell) => cell.textContent), '00');
  assert.equal(await page.$eval('#stop', (button) => button.disabled), false, 'the run went on');
  assert.equal(await page.$eval('body', (body) => body.dataset.ending), '');
  await page.select('#board', '');
  await page.waitForFunction(() => document.getElementById('board-panel').hidden);
});

// A board of the test's own, wired unlike the lab: an 8255 at 40H-43H with
// the switches on port A and the LEDs on port B, ROM 0000H-0FFFH, RAM
// 8000H-87FFH and nothing elsewhere. 90H is mode 0 with port A in, B and
// C out. The program writes 55H to RAM, ROM and nowhere, then shows the
// switches' complement on the LEDs.
const benchBoard = `name = "bench"
description = "a bench board: switches on port A, LEDs on port B of an 8255 at 40H"
clock = 2000000

[[rom]]
range = [0x0000, 0x0FFF]
[[ram]]
range = [0x8000, 0x87FF]

[[chip]]
part = "8255"
ports = [0x40, 0x43]

[panel]
leds = { chip = "8255", port = "B" }
switches = { chip = "8255", port = "A" }
`;

const benchProgram = `        .ABS
        . = 8000H
START:  LXI SP,8800H    ; 8000
        MVI A,90H       ; 8003
        OUT 43H         ; 8005
        MVI A,55H       ; 8007
        STA 8100H       ; 8009 RAM
        STA 0100H       ; 800C ROM
        STA 9000H       ; 800F nothing
COPY:   IN 40H          ; 8012
        CMA             ; 8014
        OUT 41H         ; 8015
        JMP COPY        ; 8017
        .END START
`;

test('a board file loaded through the page runs a program on its own wiring: LEDs, switches and memory map', async () => {
  const { page } = playground;
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-board-file-'));
  try {
    const file = join(folder, 'bench.toml');
    writeFileSync(file, benchBoard);
    await (await page.$('#board-file')).uploadFile(file);
    await page.waitForFunction(() => !document.getElementById('board-panel').hidden);
    assert.equal(await textOf(page, '#board-description'), 'a bench board: switches on port A, LEDs on port B of an 8255 at 40H');
    assert.equal(await page.$eval('#board-console-choice', (e) => e.hidden), true, 'no terminal to choose');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  await assembleInPage(page, benchProgram);
  const ledsShow = (text) => page.waitForFunction((expected) => document.getElementById('leds').textContent === expected,
    { timeout: 10_000 }, text).catch(async () => assert.fail(`LEDs ${await textOf(page, '#leds')}, expected ${text}`));
  // Open switches read 0: every LED lit. Switches 7 and 0 closed read 81H.
  await ledsShow('11111111');
  await page.click('#switch-7');
  await page.click('#switch-0');
  await ledsShow('01111110');
  const cmaLine = await page.$$eval('#listing .line', (lines) => lines.findIndex((l) => /CMA/.test(l.textContent)));
  await (await page.$$('#listing .line'))[cmaLine].click();
  await page.waitForFunction(() => document.body.dataset.ending === 'breakpoint');
  assert.deepEqual([await textOf(page, '#reg-PC'), await textOf(page, '#reg-A')], ['8014', '81']);
  const byteAt = async (address) => {
    await page.$eval('#memory-address', (field, value) => { field.value = value; field.dispatchEvent(new Event('change')); }, address);
    return page.$eval(`#memory td[data-address="${address}"]`, (cell) => cell.textContent);
  };
  assert.deepEqual([await byteAt('8100'), await byteAt('0100'), await byteAt('9000')], ['55', '00', 'FF']);
  await (await page.$$('#listing .line'))[cmaLine].click();
  await page.select('#board', '');
  await page.waitForFunction(() => document.getElementById('board-panel').hidden);
});

// The sdk85's terminal on SID and SOD runs at 110 baud with two stop bits
// (the command line's --tty). At 3.072 MHz a bit lasts 3072000 / 110 =
// 27927 T-states; from SIM to SIM a data bit takes 79 + 24 * BITCNT of
// them (MOV 4, RRC 4, MOV 4, ANI 7, ORI 7, SIM 4, CALL 18, LXI 10, each
// turn of DELAY 24 and the last 3 fewer, RET 10, DCR 4, JNZ 10), and
// 79 + 24 * 1160 = 27919, 0.03 % short.
const saysHi = `BITCNT  = 1160.
SOE     = 40H                   ; SIM: serial output enable
SODHI   = 80H                   ; SIM: SOD 1
        .ABS
        . = 2000H
START:  LXI SP,20C0H
        MVI A,SOE+SODHI         ; the idle line is 1
        SIM
        LXI HL,TEXT
PUTS:   MOV A,M
        ORA A
        JZ DONE
        MOV C,A
        CALL PUTCH
        INX HL
        JMP PUTS
DONE:   HLT
PUTCH:  MVI A,SOE               ; the start bit, 0
        SIM
        CALL BITDLY
        MVI B,8
PBIT:   MOV A,C                 ; the data bits, lowest first
        RRC
        MOV C,A
        ANI SODHI
        ORI SOE
        SIM
        CALL BITDLY
        DCR B
        JNZ PBIT
        MVI A,SOE+SODHI         ; two stop bits, 1
        SIM
        CALL BITDLY
        JMP BITDLY
BITDLY: LXI DE,BITCNT
DELAY:  DCX DE
        MOV A,D
        ORA E
        JNZ DELAY
        RET
TEXT:   .ASCII "HI"
        .BYTE 0
        .END START
`;

test('sdk85 offers its serial terminal on SID and SOD: a program prints on it at 110 baud', async () => {
  const { page } = playground;
  const choiceShown = () => page.$eval('#board-console-choice', (e) => !e.hidden);
  await chooseBoard(page, 'sdk85');
  assert.equal(await choiceShown(), true);
  assert.equal(await page.$eval('#terminal', (e) => e.hidden), true);
  await page.select('#board-console', 'terminal');
  await page.waitForFunction(() => !document.getElementById('terminal').hidden);
  await assembleInPage(page, saysHi);
  await page.waitForFunction(() => document.getElementById('terminal').textContent === 'HI', { timeout: 10_000 })
    .catch(async () => assert.fail(JSON.stringify(await textOf(page, '#terminal'))));
  // The keypad and display stay: RESET runs our monitor, which signs on.
  await clickKeys(page, 'RESET');
  await displayShows(page, '- 80 85');
  await page.select('#board-console', 'keypad');
  await page.waitForFunction(() => document.getElementById('terminal').hidden);
  await page.select('#board', '');
  await page.waitForFunction(() => document.getElementById('board-panel').hidden);
});
