// Registers, register pairs and flags; what the last command changed is
// highlighted. A register's text is its value in hexadecimal digits, in
// decimal, or in decimal as a two's-complement signed number, as the view
// chooses; SP and PC hold addresses and F (and so PSW) flag bits, which stay
// hexadecimal. A click (or Enter) on a register lets the user change it, in
// any of the forms.
import { hex, makeEditable, written } from './hex.js';
import { readNumber, setRegister } from './module.js';

const registers = ['A', 'F', 'B', 'C', 'D', 'E', 'H', 'L', 'SP', 'PC'];
const pairs = { PSW: ['A', 'F'], BC: ['B', 'C'], DE: ['D', 'E'], HL: ['H', 'L'] };
const flags = document.getElementById('flags');
const next = document.getElementById('next-instruction');
const view = document.getElementById('register-view');
let shown = null;

const bitsOf = (name) => (name.length === 2 ? 16 : 8);
const alwaysHex = (name) => ['SP', 'PC', 'F', 'PSW'].includes(name);

function shownAs(value, bits, name) {
  if (alwaysHex(name) || view.value === 'hex') return hex(value, bits / 4);
  if (view.value === 'signed' && value >= 2 ** (bits - 1)) return String(value - 2 ** bits);
  return String(value);
}

// A decimal view offers its number with the '.' that makes it decimal; a
// leading '-' is the two's complement of what follows, from -128 (or
// -32768) up.
function editing(name) {
  const bits = bitsOf(name);
  return {
    size: bits / 4 + 3,
    offer: (text) => (alwaysHex(name) || view.value === 'hex' ? written(text) : text + '.'),
    read: (text) => {
      const negative = text.trim().startsWith('-');
      const magnitude = readNumber(negative ? text.trim().slice(1) : text, negative ? 2 ** (bits - 1) : 2 ** bits - 1);
      if (magnitude === null) return null;
      return negative ? (2 ** bits - magnitude) % 2 ** bits : magnitude;
    },
  };
}

export function initRegisters(onChange) {
  for (const name of registers) {
    const element = document.getElementById('reg-' + name);
    element.setAttribute('aria-label', 'register ' + name);
    makeEditable(element, bitsOf(name) / 4, (value) => {
      setRegister(name, value);
      onChange();
    }, editing(name));
  }
  // A new view writes the same values again; what is highlighted stays.
  view.addEventListener('change', () => {
    if (shown) for (const [id, text] of texts(shown)) document.getElementById(id).textContent = text;
  });
}

// [element id, text, whether it changed from before] for each register and pair.
function* texts(state, before = null) {
  for (const name of registers) {
    yield ['reg-' + name, shownAs(state[name], bitsOf(name), name), !!before && before[name] !== state[name]];
  }
  for (const [pair, [high, low]] of Object.entries(pairs)) {
    const changed = !!before && (before[high] !== state[high] || before[low] !== state[low]);
    yield ['pair-' + pair, shownAs(state[high] * 256 + state[low], 16, pair), changed];
  }
}

// highlight: compare with what was shown before (false after a reset).
export function showRegisters(state, highlight) {
  const before = highlight ? shown : null;
  for (const [id, text, changed] of texts(state, before)) {
    const element = document.getElementById(id);
    // A register the user is changing keeps the field, as a board's run goes on.
    if (element.querySelector('input')) continue;
    element.textContent = text;
    element.classList.toggle('changed', changed);
  }
  flags.textContent = state.flags;
  flags.classList.toggle('changed', !!before && before.flags !== state.flags);
  // In HLT, PC has moved past the HLT already: the processor is at the HLT.
  next.textContent = state.halted ? `halted at ${hex(state.at, 4)}: ${state.next}` : 'next: ' + state.next;
  shown = state;
}
