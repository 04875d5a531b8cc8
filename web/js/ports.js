// Input ports the user sets (what the program will read, the next byte
// marked), the log of what OUT wrote, the SOD line and its changes, SID,
// and the interrupt buttons.
import { hex } from './hex.js';
import { inputs, raise, setInput, setSid, takeEvents, readNumber } from './module.js';

const portField = document.getElementById('in-port');
const valueField = document.getElementById('in-value');
const refusal = document.getElementById('input-refusal');
const inputList = document.getElementById('inputs');
const outputLog = document.getElementById('output-log');
const sodLog = document.getElementById('sod-log');
const sod = document.getElementById('sod');
const ie = document.getElementById('ie');
const masks = document.getElementById('masks');
const logLimit = 200;

// A slice's lines are added at once: a program that writes a port in a
// tight loop on a board makes thousands a frame, and a redraw for each
// would stall the page.
function append(log, added) {
  if (added.length === 0) return;
  const lines = log.textContent.split('\n').slice(0, -1).concat(added);
  log.textContent = lines.slice(-logLimit).join('\n') + '\n';
  log.scrollTop = log.scrollHeight;
}

const byteText = (value) => hex(value, 2) + 'H';

// One line a port that has a list: the bytes already read, the next one,
// the rest, then FFH; and what every other port reads.
function showInputs() {
  const lines = inputs().map(({ port, read, bytes }) => {
    const line = document.createElement('li');
    line.append(`IN ${byteText(port)} reads `);
    bytes.forEach((value, index) => {
      const item = document.createElement('span');
      item.textContent = byteText(value);
      if (index < read) item.className = 'read';
      if (index === read) item.className = 'next';
      line.append(item, ', ');
    });
    const floating = document.createElement('span');
    floating.textContent = 'FFH';
    if (read === bytes.length) floating.className = 'next';
    line.append('then ', floating, '.');
    return line;
  });
  const rest = document.createElement('li');
  rest.textContent = lines.length ? 'Every other port reads FFH.' : 'Every port reads FFH until you set it.';
  inputList.replaceChildren(...lines, rest);
}

export function initPorts(afterInterrupt) {
  document.getElementById('set-input').addEventListener('click', () => {
    const port = readNumber(portField.value, 0xFF);
    const why = port === null ? `the port is not a number from 0 to 0FFH ('${portField.value}')`
      : setInput(port, valueField.value);
    refusal.textContent = why ? `Not set: ${why}.` : '';
    showInputs();
  });
  // The value field shows the list of the port named.
  portField.addEventListener('change', () => {
    const port = readNumber(portField.value, 0xFF);
    const set = inputs().find((entry) => entry.port === port);
    valueField.value = set ? set.bytes.map(byteText).join(',') : '';
  });
  showInputs();
  document.getElementById('sid').addEventListener('change', (event) => setSid(event.target.checked));
  // 0 TRAP, 1 RST 7.5 (edges, remembered until taken); 2 RST 6.5, 3 RST 5.5
  // (levels, held until taken).
  ['trap', 'rst75', 'rst65', 'rst55'].forEach((id, line) => {
    document.getElementById(id).addEventListener('click', () => {
      raise(line);
      afterInterrupt();
    });
  });
}

export function showPorts(state) {
  showInputs();
  const sodLines = [];
  const outLines = [];
  for (const { tStates, port, value } of takeEvents()) {
    if (port < 0) sodLines.push(`${tStates}: SOD ${value}`);
    else outLines.push(`${tStates}: OUT ${hex(port, 2)}H ${hex(value, 2)}H`);
  }
  append(sodLog, sodLines);
  append(outputLog, outLines);
  sod.textContent = String(state.sod);
  ie.textContent = String(state.ie);
  masks.textContent = hex(state.masks, 1);
  document.getElementById('trap').setAttribute('aria-pressed', String(!!state.trapPending));
  document.getElementById('rst75').setAttribute('aria-pressed', String(!!state.rst75Pending));
  document.getElementById('rst65').setAttribute('aria-pressed', String(!!state.rst65));
  document.getElementById('rst55').setAttribute('aria-pressed', String(!!state.rst55));
}

export function clearLogs() {
  outputLog.textContent = '';
  sodLog.textContent = '';
}
