// Input ports the user sets, the log of what OUT wrote, the SOD line and
// its changes, SID, and the interrupt buttons.
import { hex } from './hex.js';
import { raise, setInput, setSid, takeEvents, readNumber } from './module.js';

const portField = document.getElementById('in-port');
const valueField = document.getElementById('in-value');
const inputs = document.getElementById('inputs');
const outputLog = document.getElementById('output-log');
const sodLog = document.getElementById('sod-log');
const sod = document.getElementById('sod');
const ie = document.getElementById('ie');
const masks = document.getElementById('masks');
const setValues = new Map();
const logLimit = 200;

function append(log, line) {
  const lines = (log.textContent + line + '\n').split('\n');
  log.textContent = lines.slice(Math.max(0, lines.length - logLimit - 1)).join('\n');
  log.scrollTop = log.scrollHeight;
}

export function initPorts(afterInterrupt) {
  document.getElementById('set-input').addEventListener('click', () => {
    const port = readNumber(portField.value, 0xFF);
    const value = readNumber(valueField.value, 0xFF);
    if (port === null || value === null) return;
    setInput(port, value);
    setValues.set(port, value);
    inputs.textContent = [...setValues].map(([p, v]) => `IN ${hex(p, 2)}H reads ${hex(v, 2)}H`).join(', ');
  });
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
  for (const { tStates, port, value } of takeEvents()) {
    if (port < 0) append(sodLog, `${tStates}: SOD ${value}`);
    else append(outputLog, `${tStates}: OUT ${hex(port, 2)}H ${hex(value, 2)}H`);
  }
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
