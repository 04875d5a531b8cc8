// The memory view: eight lines of sixteen bytes around an address the user
// types, or around HL or SP as they change. A click (or Enter) on a byte
// lets the user change it.
import { hex } from './hex.js';
import { peek, poke, readNumber } from './module.js';

const table = document.getElementById('memory');
const follow = document.getElementById('memory-follow');
const addressField = document.getElementById('memory-address');
const rows = 8;
let lastState = null;
let onEdit = () => {};
let editing = false;

function followed(state) {
  if (follow.value === 'HL' && state) return (state.H << 8) | state.L;
  if (follow.value === 'SP' && state) return state.SP;
  return readNumber(addressField.value, 0xFFFF) ?? 0;
}

function edit(cell, address) {
  const field = document.createElement('input');
  field.value = cell.textContent;
  field.setAttribute('aria-label', 'byte at ' + hex(address, 4));
  cell.replaceChildren(field);
  editing = true;
  field.focus();
  field.select();
  let done = false;
  const close = (keep) => {
    if (done) return;
    done = true;
    editing = false;
    const value = readNumber(field.value, 0xFF);
    if (keep && value !== null) poke(address, value);
    showMemory(lastState);
    onEdit();
  };
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') close(true);
    if (event.key === 'Escape') close(false);
  });
  field.addEventListener('blur', () => close(true));
}

export function showMemory(state) {
  lastState = state;
  const at = followed(state);
  if (follow.value !== 'address') addressField.value = hex(at, 4);
  // The followed byte sits in the second line, so the bytes before it show.
  const first = ((at & 0xFFF0) - 16) & 0xFFFF;
  const header = document.createElement('tr');
  header.append(document.createElement('th'));
  for (let column = 0; column < 16; column++) {
    const th = document.createElement('th');
    th.textContent = hex(column, 1);
    header.append(th);
  }
  const lines = [header];
  for (let row = 0; row < rows; row++) {
    const base = (first + row * 16) & 0xFFFF;
    const tr = document.createElement('tr');
    const label = document.createElement('th');
    label.textContent = hex(base, 4);
    tr.append(label);
    for (let column = 0; column < 16; column++) {
      const address = (base + column) & 0xFFFF;
      const td = document.createElement('td');
      td.textContent = hex(peek(address), 2);
      td.dataset.address = hex(address, 4);
      td.tabIndex = -1;
      if (address === at) {
        td.classList.add('at');
        td.tabIndex = 0;
      }
      td.addEventListener('click', () => edit(td, address));
      td.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === 'F2') edit(td, address);
      });
      tr.append(td);
    }
    lines.push(tr);
  }
  table.replaceChildren(...lines);
}

// While a board runs, the view follows it, except while a byte is being
// changed: a redraw would throw away what the user is typing.
export function followMemory(state) {
  if (!editing) showMemory(state);
}

export function initMemory(whenEdited) {
  onEdit = whenEdited;
  follow.addEventListener('change', () => {
    addressField.readOnly = follow.value !== 'address';
    showMemory(lastState);
  });
  addressField.addEventListener('change', () => showMemory(lastState));
  addressField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') showMemory(lastState);
  });
}
