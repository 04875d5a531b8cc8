// The simulator's controls: Run, Step, Step over, Continue, Reset and the CPU
// model; breakpoints on listing lines (a click, or Space on the line picked
// with the arrow keys); the T-state counter and the current line.
import * as wasm from './module.js';
import { hex } from './hex.js';
import { clearMarks, markLine, onListingLineClick, scrollToLine } from './listing.js';
import { initRegisters, showRegisters } from './registers.js';
import { initMemory, showMemory } from './memory.js';
import { clearLogs, initPorts, showPorts } from './ports.js';

const buttons = ['run', 'step', 'step-over', 'continue', 'reset'].map((id) => document.getElementById(id));
const [runButton, stepButton, overButton, continueButton, resetButton] = buttons;
const model = document.getElementById('model');
const cycles = document.getElementById('cycles');
const stopReason = document.getElementById('stop-reason');
const listing = document.getElementById('listing');

// A run goes on in slices so that the page stays responsive, and stops by
// itself after runLimit T-states (Continue goes on from there).
const slice = 200_000;
const runLimit = 20_000_000;
let running = false;
let cursorLine = 0;

const reasons = {
  stepped: '', halted: 'Halted (HLT).', breakpoint: 'Stopped at a breakpoint.',
  returned: '', budget: `Still running after ${runLimit.toLocaleString('en')} T-states: Continue goes on.`,
};

function refresh(highlight, ending) {
  const state = wasm.machineState();
  showRegisters(state, highlight);
  showMemory(state);
  showPorts(state);
  cycles.textContent = String(state.tStates);
  clearMarks('current');
  if (state.line) {
    markLine(state.line, 'current', true);
    scrollToLine(state.line);
  }
  if (ending !== undefined) stopReason.textContent = reasons[ending] ?? '';
  document.body.dataset.ending = ending ?? '';
}

function setEnabled(on) {
  for (const button of buttons) button.disabled = !on;
}

async function runFor(start) {
  if (running) return;
  running = true;
  setEnabled(false);
  stopReason.textContent = 'Running…';
  if (start) {
    wasm.resetMachine(Number(model.value));
    clearLogs();
  }
  let spent = 0;
  let ending = 'budget';
  while (spent < runLimit) {
    const before = wasm.machineState().tStates;
    ending = wasm.run(slice);
    spent += wasm.machineState().tStates - before;
    if (ending !== 'budget') break;
    showPorts(wasm.machineState());
    await new Promise((resume) => setTimeout(resume, 0));
  }
  running = false;
  setEnabled(true);
  refresh(true, ending);
}

function moveCursor(line) {
  const count = listing.querySelectorAll('.line').length;
  if (count === 0) return;
  markLine(cursorLine, 'cursor', false);
  cursorLine = Math.min(Math.max(line, 1), count);
  markLine(cursorLine, 'cursor', true);
  scrollToLine(cursorLine);
}

function toggle(line) {
  markLine(line, 'breakpoint', wasm.toggleBreakpoint(line));
}

function programAssembled() {
  clearMarks('breakpoint');
  cursorLine = 0;
  const refusal = wasm.loadProgram(Number(model.value));
  clearLogs();
  setEnabled(refusal === '');
  // The memory view starts where the program does.
  if (refusal === '') document.getElementById('memory-address').value = hex(wasm.machineState().PC, 4);
  refresh(false, undefined);
  stopReason.textContent = refusal === '' ? 'Loaded.' : 'Not loaded: ' + refusal;
}

export function initDebugger() {
  document.addEventListener('assembled', programAssembled);
  runButton.addEventListener('click', () => runFor(true));
  continueButton.addEventListener('click', () => runFor(false));
  stepButton.addEventListener('click', () => refresh(true, wasm.step()));
  overButton.addEventListener('click', () => refresh(true, wasm.stepOver(runLimit)));
  resetButton.addEventListener('click', () => {
    wasm.resetMachine(Number(model.value));
    clearLogs();
    refresh(false, undefined);
    stopReason.textContent = 'Reset.';
  });
  model.addEventListener('change', () => {
    wasm.resetMachine(Number(model.value));
    clearLogs();
    refresh(false, undefined);
    stopReason.textContent = `Reset as an ${model.value}.`;
  });
  onListingLineClick(toggle);
  listing.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      moveCursor(cursorLine + (event.key === 'ArrowDown' ? 1 : -1));
    } else if ((event.key === ' ' || event.key === 'Enter') && cursorLine) {
      event.preventDefault();
      toggle(cursorLine);
    }
  });
  document.addEventListener('keydown', (event) => {
    if (running || stepButton.disabled) return;
    const action = { F8: continueButton, F10: overButton, F11: stepButton }[event.key];
    if (action) {
      event.preventDefault();
      action.click();
    }
  });
  initRegisters(() => refresh(true, undefined));
  initMemory(() => refresh(true, undefined));
  initPorts(() => refresh(true, undefined));
}
