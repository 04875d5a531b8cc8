// The board around the processor: the selector (none, the built-in boards,
// a board file of your own), the sdk85's serial terminal in place of the
// panel alone, a ROM of your own, the speed, and the run in
// real time at the board's clock, a slice of simulated time per animation
// frame; the panel (kit.js) and the serial terminal redrawn as it runs.
// The board's rules (memory map, chips, display, keys, timing) are all in
// the module: this chooses, paces and draws.
import * as wasm from './module.js';
import { boardChanged, setPacer, startRun, stopRun } from './debugger.js';
import { drawKit, initKit, showPanel } from './kit.js';

const boardMenu = document.getElementById('board');
const boardFile = document.getElementById('board-file');
const romFile = document.getElementById('rom-file');
const romOwn = document.getElementById('rom-own');
const romName = document.getElementById('rom-name');
const speed = document.getElementById('speed');
const consoleChoice = document.getElementById('board-console-choice');
const consoleMenu = document.getElementById('board-console');
const boardPanel = document.getElementById('board-panel');
const description = document.getElementById('board-description');
const boardTime = document.getElementById('board-time');
const terminal = document.getElementById('terminal');
const model = document.getElementById('model');
const stopReason = document.getElementById('stop-reason');

let parts = {};
let boardText = '';      // what was given to chooseBoard: a name or a board file's text
let assembled = false;   // a program was assembled: it goes onto each board chosen
const typed = [];        // characters typed at the terminal, one a frame onto the line
const terminalLimit = 65536;

// The T-states of each slice: the wall-clock time since the last frame
// (at most a tenth of a second, so that a page in the background does not
// come back to a burst) times the speed; at max, as many as take about 12
// ms of the host's time.
const pacer = {
  last: 0,
  maxBudget: 200_000,
  slice() {
    return new Promise((resume) => requestAnimationFrame((now) => {
      const elapsed = this.last === 0 ? 0 : Math.min(now - this.last, 100);
      this.last = now;
      if (speed.value !== 'max') {
        resume(Math.max(1, Math.round(elapsed * parts.clockHz / 1000 * Number(speed.value))));
        return;
      }
      resume(this.maxBudget);
    }));
  },
  // At max: the next budget from how long this one took.
  took(milliseconds) {
    if (speed.value !== 'max') return;
    const scale = Math.min(4, Math.max(0.25, 12 / Math.max(milliseconds, 0.5)));
    this.maxBudget = Math.max(10_000, Math.min(500_000_000, Math.round(this.maxBudget * scale)));
  },
};

function showConsole(text) {
  if (!text) return;
  terminal.textContent = (terminal.textContent + text).slice(-terminalLimit);
  terminal.scrollTop = terminal.scrollHeight;
}

// Each frame while a board is chosen: a typed character onto the line, and
// the panel, the console and the board's time redrawn.
function frame() {
  if (!parts.name) return;
  if (typed.length > 0) wasm.typeCharacter(typed.shift());
  const now = wasm.panel();
  showPanel(now);
  showConsole(now.console);
  boardTime.textContent = `${(wasm.machineState().tStates / parts.clockHz).toFixed(3)} s`;
  requestAnimationFrame(frame);
}

// Puts the chosen board in place (or none), the program on it if one was
// assembled, and runs it.
async function placeBoard(nameOrText) {
  await stopRun();
  wasm.setBoardTerminal(consoleMenu.value === 'terminal');
  const refusal = wasm.chooseBoard(nameOrText);
  if (refusal !== '') {
    stopReason.textContent = `Board refused: ${refusal}`;
    boardMenu.value = '';
    wasm.chooseBoard('');
  }
  boardText = refusal === '' ? nameOrText : '';
  const wasOn = !!parts.name;
  parts = wasm.boardParts();
  boardPanel.hidden = !parts.name;
  model.disabled = !!parts.name;
  if (parts.name) model.value = '8085';
  description.textContent = parts.description ?? '';
  consoleChoice.hidden = !parts.terminalChoice;
  terminal.hidden = !parts.console;
  terminal.textContent = '';
  typed.length = 0;
  drawKit(parts);
  setPacer(parts.name ? pacer : null);
  if (parts.name && !wasOn) requestAnimationFrame(frame);
  // The program goes onto the board through the usual load; without one,
  // the board starts at reset.
  if (assembled) {
    document.getElementById('assemble').click();
    return;
  }
  boardChanged();
  if (parts.name) startRun();
}

async function chooseRom() {
  const file = romFile.files[0];
  if (!file) return;
  const refusal = wasm.loadRom(new Uint8Array(await file.arrayBuffer()), file.name);
  romFile.value = '';
  if (refusal !== '') {
    stopReason.textContent = `ROM refused: ${refusal}`;
    return;
  }
  if (parts.name) await placeBoard(boardText);
  romOwn.hidden = false;
  romOwn.title = `Takes ${file.name} out: the board's own ROM again`;
  showRomName(file.name);
}

function showRomName(name) {
  romName.textContent = name;
  romName.title = name;
}

export function initBoard() {
  initKit();
  boardMenu.addEventListener('change', () => {
    if (boardMenu.value === 'file') {
      boardFile.click();
      return;
    }
    placeBoard(boardMenu.value);
  });
  boardFile.addEventListener('change', async () => {
    const file = boardFile.files[0];
    boardFile.value = '';
    if (file) await placeBoard(await file.text());
  });
  consoleMenu.addEventListener('change', () => placeBoard(boardText));
  romFile.addEventListener('change', chooseRom);
  romOwn.addEventListener('click', async () => {
    wasm.loadRom(new Uint8Array(), '');
    if (parts.name) await placeBoard(boardText);
    romOwn.hidden = true;
    showRomName('the board\'s own');
  });
  // A program assembled on a board starts at once, as a kit switched on does.
  // One that cannot be loaded leaves the board starting at reset.
  document.addEventListener('assembled', () => {
    assembled = true;
    if (!parts.name) return;
    if (!wasm.machineState().loaded) {
      wasm.chooseBoard(boardText);
      boardChanged();
    }
    startRun();
  });
  terminal.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey) return;
    const named = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27, Delete: 127 }[event.key];
    let code = named ?? (event.key.length === 1 ? event.key.charCodeAt(0) : undefined);
    if (code === undefined || code > 0x7F) return;
    if (event.ctrlKey) {
      if (!/^[a-z@[\\\]^_]$/i.test(event.key)) return;
      code &= 0x1F;
    }
    event.preventDefault();
    typed.push(code);
  });
}
