// The simulator's controls: Run, Step, Step over, Step out, Continue, Reset,
// Stop and the CPU model; how many T-states a run may take; breakpoints on
// listing lines (a click, or Space on the line picked with the arrow keys)
// and on source lines (a click in the editor's gutter), one set shown in
// both; the T-state counter and the current line (in HLT, the HLT's) in the
// listing and in the source.
import * as wasm from './module.js';
import { hex } from './hex.js';
import { clearMarks, markLine, onListingLineClick, scrollToLine } from './listing.js';
import { breakpointLines, markCurrentLine, setBreakpointLines } from './editor.js';
import { initRegisters, showRegisters } from './registers.js';
import { followMemory, initMemory, showMemory } from './memory.js';
import { showStack } from './stack.js';
import { clearLogs, initPorts, showPorts } from './ports.js';

const buttons = ['run', 'step', 'step-over', 'step-out', 'continue', 'reset'].map((id) => document.getElementById(id));
const [runButton, stepButton, overButton, outButton, continueButton, resetButton] = buttons;
const stopButton = document.getElementById('stop');
const limitField = document.getElementById('run-limit');
const model = document.getElementById('model');
const cycles = document.getElementById('cycles');
const stopReason = document.getElementById('stop-reason');
const listing = document.getElementById('listing');

// A run goes on in slices so that the page stays responsive, and pauses by
// itself after the T-states of the limit field (Continue goes on from
// there); with none it goes on until it ends or Stop is pressed.
const slice = 200_000;
let running = false;
let stopPressed = false;
let cursorLine = 0;
// The listing lines with a breakpoint, and for each listing line (from its
// first) the line of the assembled text and of the source it shows, 0 for
// none (dialect.js).
const breakpoints = new Set();
let textLines = [];
let sourceLines = [];
let loaded = false;
// On a board the run goes on in real time: its pacer says how many
// T-states each slice takes, once their time has come; the run goes on
// until Stop or a breakpoint (a HLT waits for the board's chips and keys).
let pacer = null;
// While a board runs, its registers, stack and memory are shown this often
// (ms): a redraw each frame would take time from the board's real time for more
// than the eye can follow.
const liveEvery = 250;

const sourceLineOf = (fileLine) => sourceLines[fileLine - 1] ?? 0;

// The limit field: a decimal count above 0, or none.
function runLimit() {
  const text = limitField.value.trim().toLowerCase();
  if (text === 'none') return Infinity;
  const count = /^[0-9]+$/.test(text) ? Number(text) : NaN;
  return count > 0 ? count : 20_000_000;
}

function reason(ending) {
  switch (ending) {
    case 'halted': return 'Halted (HLT).';
    case 'breakpoint': return 'Stopped at a breakpoint.';
    case 'stopped': return 'Stopped.';
    case 'budget': return 'Paused at the T-state limit: Continue goes on.';
    default: return '';
  }
}

function refresh(highlight, ending) {
  const state = wasm.machineState();
  showRegisters(state, highlight);
  showMemory(state);
  showStack();
  showPorts(state);
  cycles.textContent = String(state.tStates);
  clearMarks('current');
  if (state.line) {
    markLine(state.line, 'current', true);
    scrollToLine(state.line);
  }
  markCurrentLine(sourceLineOf(state.line));
  if (ending !== undefined) stopReason.textContent = reason(ending);
  document.body.dataset.ending = ending ?? '';
}

function setEnabled(on) {
  for (const button of buttons) button.disabled = !on;
}

async function runFor(start) {
  if (running) return;
  running = true;
  stopPressed = false;
  setEnabled(false);
  stopButton.disabled = false;
  stopReason.textContent = 'Running…';
  if (start) {
    wasm.resetMachine(Number(model.value));
    clearLogs();
  }
  const limit = runLimit();
  let shownAt = performance.now();
  let spent = 0;
  let ending = 'budget';
  while (pacer || spent < limit) {
    const budget = pacer ? await pacer.slice() : Math.min(slice, limit - spent);
    const before = wasm.machineState().tStates;
    const started = performance.now();
    ending = wasm.run(budget);
    pacer?.took(performance.now() - started);
    spent += wasm.machineState().tStates - before;
    if (ending !== 'budget' && !(pacer && ending === 'halted')) break;
    showPorts(wasm.machineState());
    // A board runs on for minutes: its T-states are shown as they pass,
    // its registers, stack and memory a few times a second.
    if (pacer) {
      const state = wasm.machineState();
      cycles.textContent = String(state.tStates);
      if (performance.now() - shownAt >= liveEvery) {
        shownAt = performance.now();
        showRegisters(state, false);
        showStack();
        followMemory(state);
      }
    }
    if (!pacer) await new Promise((resume) => setTimeout(resume, 0));
    if (stopPressed) {
      ending = 'stopped';
      break;
    }
  }
  running = false;
  stopButton.disabled = true;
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

function showBreakpointsInSource() {
  setBreakpointLines([...breakpoints].map(sourceLineOf).filter(Boolean));
}

// Returns whether the listing line now has a breakpoint.
function setListingBreakpoint(line) {
  const on = wasm.toggleBreakpoint(line);
  if (on) breakpoints.add(line);
  else breakpoints.delete(line);
  markLine(line, 'breakpoint', on);
  return on;
}

function toggle(line) {
  setListingBreakpoint(line);
  showBreakpointsInSource();
}

// Each statement a source line makes gets a breakpoint on the first of its
// listing lines that takes one: a line of a macro's body, one in each
// expansion.
function setSourceBreakpoint(sourceLine) {
  const statements = new Map();
  sourceLines.forEach((shown, index) => {
    if (shown !== sourceLine) return;
    if (!statements.has(textLines[index])) statements.set(textLines[index], []);
    statements.get(textLines[index]).push(index + 1);
  });
  for (const lines of statements.values()) lines.some(setListingBreakpoint);
}

// A click in the editor's gutter. Before a program is loaded, the editor
// keeps the mark for the next assembly.
export function toggleSourceBreakpoint(sourceLine) {
  if (!loaded) {
    const lines = breakpointLines();
    setBreakpointLines(lines.includes(sourceLine) ? lines.filter((line) => line !== sourceLine) : [...lines, sourceLine]);
    return;
  }
  const set = [...breakpoints].filter((line) => sourceLineOf(line) === sourceLine);
  if (set.length > 0) for (const line of set) setListingBreakpoint(line);
  else setSourceBreakpoint(sourceLine);
  showBreakpointsInSource();
}

// The source's breakpoints, which have moved with their lines as the text
// changed, are set again on the new listing.
function programAssembled(event) {
  const kept = breakpointLines();
  clearMarks('breakpoint');
  breakpoints.clear();
  ({ textLines, sourceLines } = event.detail);
  cursorLine = 0;
  const refusal = wasm.loadProgram(Number(model.value));
  loaded = refusal === '';
  if (loaded) {
    for (const line of kept) setSourceBreakpoint(line);
    showBreakpointsInSource();
  }
  clearLogs();
  setEnabled(refusal === '');
  // The memory view starts where the program does.
  if (refusal === '') document.getElementById('memory-address').value = hex(wasm.machineState().PC, 4);
  refresh(false, undefined);
  stopReason.textContent = refusal === '' ? 'Loaded.' : 'Not loaded: ' + refusal.trim();
}

// The board's side (board.js): its pacer, or null for none; a run from the
// start; a stop that returns once the run has; and the machine after a
// board was put in place, started at reset.
export function setPacer(boardPacer) {
  pacer = boardPacer;
}

export const startRun = () => runFor(true);

export async function stopRun() {
  stopPressed = true;
  while (running) await new Promise((resume) => setTimeout(resume, 5));
}

export function boardChanged() {
  clearMarks('breakpoint');
  breakpoints.clear();
  loaded = false;
  clearLogs();
  setEnabled(wasm.machineState().loaded === 1);
  refresh(false, undefined);
  stopReason.textContent = '';
}

export function initDebugger() {
  document.addEventListener('assembled', programAssembled);
  runButton.addEventListener('click', () => runFor(true));
  continueButton.addEventListener('click', () => runFor(false));
  stepButton.addEventListener('click', () => refresh(true, wasm.step()));
  // Step over and step out run at once, without slices: never longer than the default limit.
  const stepBudget = () => Math.min(runLimit(), 20_000_000);
  overButton.addEventListener('click', () => refresh(true, wasm.stepOver(stepBudget())));
  outButton.addEventListener('click', () => refresh(true, wasm.stepOut(stepBudget())));
  stopButton.addEventListener('click', () => { stopPressed = true; });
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
    const action = event.shiftKey ? { F11: outButton }[event.key]
      : { F8: continueButton, F10: overButton, F11: stepButton }[event.key];
    if (action) {
      event.preventDefault();
      action.click();
    }
  });
  initRegisters(() => refresh(true, undefined));
  initMemory(() => refresh(true, undefined));
  initPorts(() => refresh(true, undefined));
}
