// Registers, register pairs and flags; what the last command changed is
// highlighted. A register's text is its value in hexadecimal digits, and a
// click (or Enter) on one lets the user change it.
import { hex, makeEditable } from './hex.js';
import { setRegister } from './module.js';

const registers = ['A', 'F', 'B', 'C', 'D', 'E', 'H', 'L', 'SP', 'PC'];
const pairs = { PSW: ['A', 'F'], BC: ['B', 'C'], DE: ['D', 'E'], HL: ['H', 'L'] };
const flags = document.getElementById('flags');
const next = document.getElementById('next-instruction');
let shown = null;

export function initRegisters(onChange) {
  for (const name of registers) {
    const element = document.getElementById('reg-' + name);
    element.setAttribute('aria-label', 'register ' + name);
    makeEditable(element, name.length === 2 ? 4 : 2, (value) => {
      setRegister(name, value);
      onChange();
    });
  }
}

function show(id, text, changed) {
  const element = document.getElementById(id);
  element.textContent = text;
  element.classList.toggle('changed', changed);
}

// highlight: compare with what was shown before (false after a reset).
export function showRegisters(state, highlight) {
  const before = highlight ? shown : null;
  for (const name of registers) {
    show('reg-' + name, hex(state[name], name.length === 2 ? 4 : 2), !!before && before[name] !== state[name]);
  }
  for (const [pair, [high, low]] of Object.entries(pairs)) {
    const changed = !!before && (before[high] !== state[high] || before[low] !== state[low]);
    show('pair-' + pair, hex(state[high], 2) + hex(state[low], 2), changed);
  }
  flags.textContent = state.flags;
  flags.classList.toggle('changed', !!before && before.flags !== state.flags);
  // In HLT, PC has moved past the HLT already: the processor is at the HLT.
  next.textContent = state.halted ? `halted at ${hex(state.at, 4)}: ${state.next}` : 'next: ' + state.next;
  shown = state;
}
