// The page's own habits a newcomer meets first: what the output panel says
// before anything is assembled, whole lines in the source and the listing,
// a status that keeps to one line, the source opened from a file and saved
// to one, input ports that read what the command line's --in gives them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import {
  assembleInPage, bin, chooseExample, openPlayground, press, readDownload, sourceInPage, textOf,
} from './harness.mjs';

let playground;
before(async () => { playground = await openPlayground(); });
after(async () => { await playground?.close(); });

const shownInOutputPanel = (page) => page.$$eval('#output-panel > *',
  (children) => children.filter((e) => e.offsetHeight > 0).map((e) => e.id || e.tagName));

test('before the first assembly the output panel says what will appear there', async () => {
  const { page } = playground;
  assert.deepEqual(await shownInOutputPanel(page), ['H2', 'output-empty']);
  assert.match(await textOf(page, '#output-empty'), /Nothing assembled yet\. Press Assemble \(Ctrl\+Enter\)/);
  await assembleInPage(page, '        NOP\n        .END\n');
  const shown = await shownInOutputPanel(page);
  assert.ok(!shown.includes('output-empty'), shown.join(' '));
  assert.ok(['listing', 'errors', 'console', 'hex'].every((id) => shown.includes(id)), shown.join(' '));
  // With no errors, the list says so.
  assert.equal(await page.$eval('#errors', (e) => getComputedStyle(e, '::before').content), '"None."');
});

// Whether an element's text is all in view across: nothing hidden to the
// right behind a scroll bar.
const wholeLines = (page, selector) => page.$eval(selector, (e) => e.scrollWidth <= e.clientWidth);

test('the source and the listing show whole lines on a 1400-pixel screen, the symbol table\'s widest included', async () => {
  const { page } = playground;
  // The widest golden listing: its symbol table's lines reach 98 columns;
  // sdk85mon.asm's listing, the widest example's, 110.
  const symbols = resolve(import.meta.dirname, '../golden/cases/symbol_table_layout/SYMBOLS.ASM');
  await assembleInPage(page, readFileSync(symbols, 'latin1'), 'SYMBOLS.ASM');
  const widest = Math.max(...(await textOf(page, '#listing')).split('\n').map((line) => line.length));
  assert.ok(widest >= 98, String(widest));
  assert.equal(await wholeLines(page, '#listing'), true);
  assert.equal(await wholeLines(page, '#source .cm-scroller'), true);
  for (const name of ['multiply.asm', 'sdk85mon.asm']) {
    await chooseExample(page, name);
    assert.equal(await wholeLines(page, '#listing'), true, name);
    assert.equal(await wholeLines(page, '#source .cm-scroller'), true, name);
  }
});

test('the status keeps to one line whatever it says, its whole text in a tooltip', async () => {
  const { page } = playground;
  const before = await page.$eval('header', (e) => e.offsetHeight);
  const long = 'Assembled: ' + 'a status far longer than the header has room for, '.repeat(8);
  const shown = await page.$eval('#status', async (status, text) => {
    status.textContent = text;
    await new Promise((done) => { setTimeout(done, 0); });  // the tooltip follows at once
    return { title: status.title, cut: status.scrollWidth > status.clientWidth, header: status.parentElement.offsetHeight };
  }, long);
  assert.deepEqual(shown, { title: long, cut: true, header: before });
});

test('the header keeps to one row at common screen widths, whatever the status says', async () => {
  const { page } = playground;
  const long = 'Assembled: ' + 'a status far longer than the header has room for, '.repeat(8);
  try {
    for (const width of [1280, 1400, 1920]) {
      await page.setViewport({ width, height: 1000 });
      for (const text of ['Ready.', long]) {
        // The parts whose middle is not at the height of the first's.
        const offRow = await page.$eval('header', (header, shown) => {
          document.getElementById('status').textContent = shown;
          const middle = (e) => { const r = e.getBoundingClientRect(); return r.top + r.height / 2; };
          const first = middle(header.children[0]);
          return [...header.children].filter((e) => Math.abs(middle(e) - first) > 3).map((e) => e.id || e.textContent);
        }, text);
        assert.deepEqual(offRow, [], `${width} px, status ${text.length} characters`);
      }
    }
  } finally {
    await page.setViewport({ width: 1400, height: 1000 });
  }
});

// A program that ran before (MVI A,42H at 2000H) must not pass for the
// faulty source's: the page shows no program, the processor as at reset.
test('a source with errors is not loaded: the refusal names its listing as the downloads do, and no earlier program stays on show', async () => {
  const { page } = playground;
  await assembleInPage(page, '        .ABS\n        . = 2000H\nSTART:  MVI A,42H\n        HLT\n        .END START\n', 'GOOD.ASM');
  await page.waitForFunction(() => document.getElementById('stop-reason').textContent === 'Loaded.');
  await press(page, 'run');
  assert.equal(await textOf(page, '#reg-A'), '42');
  // The count of faulty lines is on the listing's sixth line: NOWHERE in
  // the symbol table, a blank, JMP, .END, a blank.
  await assembleInPage(page, '        JMP NOWHERE\n        .END\n', 'BAD.ASM');
  await page.waitForFunction(() => document.getElementById('stop-reason').textContent.startsWith('Not loaded'));
  assert.equal(await textOf(page, '#stop-reason'), 'Not loaded: BAD.LST:6: the listing counts 1 line(s) with an '
    + 'error letter: correct the source and assemble it again');
  assert.deepEqual([await textOf(page, '#reg-A'), await textOf(page, '#reg-PC')], ['00', '0000']);
  await page.$eval('#memory-address', (field) => { field.value = '2000'; field.dispatchEvent(new Event('change')); });
  assert.deepEqual(await page.$$eval('#memory td[data-address="2000"], #memory td[data-address="2001"]',
    (cells) => cells.map((cell) => cell.textContent)), ['00', '00']);
  assert.equal(await page.$eval('#run', (button) => button.disabled), true);
});

test('a file opened in the page is assembled under its name, and the downloads are named as the command line names its outputs', async () => {
  const { page } = playground;
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-open-'));
  try {
    for (const [index, name] of ['COUNT.ASM', 'my.prog.asm', 'noext', 'TWO WORDS.ASM'].entries()) {
      // A different program each time, so that an old one cannot pass.
      const text = `        .ABS\n        . = 2000H\n        MVI A,${index + 1}\n        HLT\n        .END\n`;
      const own = join(folder, String(index));
      mkdirSync(own);
      writeFileSync(join(own, name), text);
      execFileSync(join(bin, 'as85'), [name], { cwd: own });
      const written = readdirSync(own).filter((file) => file !== name).sort();

      const picker = await page.$('#open-file');
      const assembled = page.evaluate(() => new Promise((done) => {
        document.addEventListener('assembled', () => done(), { once: true });
      }));
      await picker.uploadFile(join(own, name));
      await assembled;
      assert.equal(await page.$eval('#file-name', (field) => field.value), name);
      assert.equal(await page.$eval('#examples', (menu) => menu.value), '');
      assert.equal(await sourceInPage(page), text);
      const offered = [];
      for (const id of ['download-hex', 'download-lst']) {
        const { name: file, text: content } = await readDownload(page, () => page.click('#' + id));
        assert.equal(content, readFileSync(join(own, file), 'latin1'), file);
        offered.push(file);
      }
      assert.deepEqual(offered.sort(), written, name);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('Save and Ctrl+S hand back the source as typed under the name shown', async () => {
  const { page } = playground;
  const text = '; mine\n        NOP\n        .END\n';
  await assembleInPage(page, text, 'MINE.ASM');
  assert.deepEqual(await readDownload(page, () => page.click('#save')), { name: 'MINE.ASM', text });
  await page.$eval('#file-name', (field) => { field.value = 'LATER.ASM'; });
  const pressed = await readDownload(page, async () => {
    await page.click('#source .cm-scroller');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyS');
    await page.keyboard.up('Control');
  });
  assert.deepEqual(pressed, { name: 'LATER.ASM', text });
});

// IN and OUT take 10 T-states each on the 8085: the OUTs end at 20, 40, 60, 80.
const readsPort1 = `        .ABS
        . = 100H
START:  IN 1
        OUT 2
        IN 1
        OUT 2
        IN 1
        OUT 2
        IN 3
        OUT 2
        HLT
        .END START
`;

const inputsShown = (page) => page.$$eval('#inputs li', (lines) => lines.map((line) => ({
  text: line.textContent,
  read: [...line.querySelectorAll('.read')].map((e) => e.textContent),
  next: [...line.querySelectorAll('.next')].map((e) => e.textContent),
})));

async function setInput(page, port, bytes) {
  await page.$eval('#in-port', (field, value) => { field.value = value; }, port);
  await page.$eval('#in-value', (field, value) => { field.value = value; }, bytes);
  await page.click('#set-input');
}

test('an input port reads its list one byte after another, then FFH, as as85sim --in does', async () => {
  const { page } = playground;
  await assembleInPage(page, readsPort1);
  assert.deepEqual(await inputsShown(page), [{ text: 'Every port reads FFH until you set it.', read: [], next: [] }]);
  await setInput(page, '1', ' 12H, 34.');
  assert.deepEqual(await inputsShown(page), [
    { text: 'IN 01H reads 12H, 22H, then FFH.', read: [], next: ['12H'] },
    { text: 'Every other port reads FFH.', read: [], next: [] },
  ]);
  await press(page, 'run');
  const written = (await textOf(page, '#output-log')).trim().split('\n');
  assert.deepEqual(written, ['20: OUT 02H 12H', '40: OUT 02H 22H', '60: OUT 02H FFH', '80: OUT 02H FFH']);
  assert.deepEqual((await inputsShown(page))[0], { text: 'IN 01H reads 12H, 22H, then FFH.', read: ['12H', '22H'], next: ['FFH'] });

  // The command line, given the same list, writes the same bytes.
  const folder = mkdtempSync(join(tmpdir(), 'as85-web-in-'));
  try {
    writeFileSync(join(folder, 'P.ASM'), readsPort1);
    execFileSync(join(bin, 'as85'), ['P.ASM'], { cwd: folder });
    const simulated = execFileSync(join(bin, 'as85sim'), ['-q', '--in', '1=12H, 34.', 'P.LST'], { cwd: folder, encoding: 'latin1' });
    assert.deepEqual(simulated.trim().split('\n').map((line) => line.trim().replace(/^(\d+) +OUT (\w\w): (\w\w)$/, '$1: OUT $2H $3H')), written);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }

  // Reset reads the list from its first byte again.
  await press(page, 'reset');
  assert.deepEqual((await inputsShown(page))[0].next, ['12H']);
  // A list with something that is no number is refused, and the port keeps its own.
  await setInput(page, '1', '12H,FF');
  assert.match(await textOf(page, '#input-refusal'), /^Not set: 'FF' is not a number from 0 to 0FFH/);
  assert.equal((await inputsShown(page))[0].text, 'IN 01H reads 12H, 22H, then FFH.');
  // Naming the port shows its list; emptying the list unsets it.
  await page.$eval('#in-port', (field) => { field.value = '01'; field.dispatchEvent(new Event('change')); });
  assert.equal(await page.$eval('#in-value', (field) => field.value), '12H,22H');
  await setInput(page, '1', '');
  assert.equal(await textOf(page, '#input-refusal'), '');
  assert.deepEqual(await inputsShown(page), [{ text: 'Every port reads FFH until you set it.', read: [], next: [] }]);
  assert.deepEqual(playground.pageErrors, []);
});
