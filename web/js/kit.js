// The drawn kit: seven-segment digits lit from the segment bits the board
// reports, the keypad's keys held while the pointer or a keyboard key holds
// them, and the LEDs and switches. What a digit shows, which key is which
// code and how long a key stays down are the board's (C++) rules; this only
// draws them and passes the presses on.
import { boardKey, setSwitches } from './module.js';

const display = document.getElementById('display');
const keypad = document.getElementById('keypad');
const leds = document.getElementById('leds');
const switches = document.getElementById('switches');

// The keypad as the kit lays it out: the command keys on the left, the hex
// keys on the right; each with its name on the kit and a keyboard shortcut.
const layout = [
  ['RESET', 'VECT', 'C', 'D', 'E', 'F'],
  ['STEP', 'GO', '8', '9', 'A', 'B'],
  ['SUBST', 'EXAM', '4', '5', '6', '7'],
  ['NEXT', 'EXEC', '0', '1', '2', '3'],
];
const captions = {
  RESET: 'RESET', VECT: 'VECT INTR', STEP: 'SINGLE STEP', GO: 'GO', SUBST: 'SUBST MEM', EXAM: 'EXAM REG',
  NEXT: 'NEXT', EXEC: 'EXEC',
};
// Keyboard keys (event.key, in upper case) for the kit's keys; the hex
// keys are their own digits and letters.
export const shortcuts = {
  ENTER: 'EXEC', '.': 'EXEC', ' ': 'NEXT', ',': 'NEXT', G: 'GO', M: 'SUBST', X: 'EXAM', S: 'STEP', V: 'VECT',
  ESCAPE: 'RESET',
};
const shortcutOf = (name) => {
  const found = Object.entries(shortcuts).find(([, key]) => key === name);
  return found ? { ENTER: 'Enter', ' ': 'Space', ESCAPE: 'Esc' }[found[0]] ?? found[0] : name;
};

// A digit: segments a-g and the point, named as the board names them.
const segmentShapes = {
  a: 'M 6 2 L 24 2 L 20 6 L 10 6 Z', b: 'M 25 3 L 25 21 L 21 19 L 21 7 Z', c: 'M 25 25 L 25 43 L 21 39 L 21 27 Z',
  d: 'M 6 44 L 24 44 L 20 40 L 10 40 Z', e: 'M 5 25 L 5 43 L 9 39 L 9 27 Z', f: 'M 5 3 L 5 21 L 9 19 L 9 7 Z',
  g: 'M 7 23 L 10 20 L 20 20 L 23 23 L 20 26 L 10 26 Z',
};
const svg = (tag, attributes) => {
  const element = document.createElementNS('http://www.w3.org/2000/svg', tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
};

let digits = [];  // per digit, its segments' elements by name
let shownText = null;
let heldByKeyboard = new Map();  // keyboard key -> the kit's key it holds

function drawDigits(positions) {
  display.replaceChildren();
  digits = [];
  for (const position of positions) {
    if (position === ' ') {
      display.append(Object.assign(document.createElement('span'), { className: 'field-gap' }));
      continue;
    }
    const digit = svg('svg', { viewBox: '0 0 32 46', class: 'digit', 'aria-hidden': 'true' });
    const parts = {};
    for (const [name, path] of Object.entries(segmentShapes)) {
      parts[name] = svg('path', { d: path, class: 'segment' });
      digit.append(parts[name]);
    }
    parts.p = svg('circle', { cx: 29, cy: 43, r: 2.2, class: 'segment' });
    digit.append(parts.p);
    display.append(digit);
    digits.push(parts);
  }
  // The digits as characters, as the command line's display: line shows
  // them: the display's only text, for reading aloud and for the tests.
  display.append(Object.assign(document.createElement('span'), { className: 'as-text' }));
  shownText = null;
}

function press(name, down) {
  boardKey(name, down);
  document.getElementById('key-' + name.toLowerCase())?.classList.toggle('down', down);
}

function drawKeys(names) {
  keypad.replaceChildren();
  for (const row of layout) {
    for (const name of row) {
      if (!names.includes(name)) {
        keypad.append(document.createElement('span'));
        continue;
      }
      const key = document.createElement('button');
      key.id = 'key-' + name.toLowerCase();
      key.className = /^[0-9A-F]$/.test(name) ? 'key hex' : 'key command';
      key.textContent = captions[name] ?? name;
      key.title = `${captions[name] ?? name} (key ${shortcutOf(name)})`;
      key.tabIndex = -1;
      // Held while the pointer holds it; the board keeps it down 20 ms at
      // the least, so the quickest click is a press the program sees.
      key.addEventListener('pointerdown', (event) => {
        key.setPointerCapture(event.pointerId);
        press(name, true);
      });
      for (const up of ['pointerup', 'pointercancel']) key.addEventListener(up, () => press(name, false));
      keypad.append(key);
    }
  }
}

function drawLeds(on) {
  leds.replaceChildren();
  leds.hidden = !on;
  if (!on) return;
  for (let bit = 7; bit >= 0; --bit) {
    leds.append(Object.assign(document.createElement('span'), { id: `led-${bit}`, className: 'led', title: `bit ${bit}` }));
  }
  leds.append(Object.assign(document.createElement('span'), { className: 'as-text' }));
}

function drawSwitches(on) {
  switches.replaceChildren();
  switches.hidden = !on;
  if (!on) return;
  let levels = 0;
  for (let bit = 7; bit >= 0; --bit) {
    const lever = Object.assign(document.createElement('button'), {
      id: `switch-${bit}`, className: 'switch', textContent: String(bit), title: `bit ${bit}: click to close or open`,
    });
    lever.setAttribute('aria-pressed', 'false');
    lever.addEventListener('click', () => {
      levels ^= 1 << bit;
      lever.setAttribute('aria-pressed', String((levels >> bit & 1) === 1));
      setSwitches(levels);
    });
    switches.append(lever);
  }
  setSwitches(0);
}

// Draws the parts of a board (boardParts()).
export function drawKit(parts) {
  document.getElementById('kit').hidden = !parts.display;
  drawDigits(parts.display ? parts.digits : '');
  drawKeys(parts.keys ?? []);
  drawLeds(!!parts.leds);
  drawSwitches(!!parts.switches);
  document.getElementById('lab-panel').hidden = !parts.leds && !parts.switches;
  heldByKeyboard = new Map();
}

// The panel as the board shows it now (panel()).
export function showPanel(now) {
  if (now.display !== shownText && digits.length > 0) {
    shownText = now.display;
    display.querySelector('.as-text').textContent = now.display;
    now.segments.forEach((lit, index) => {
      for (const [name, element] of Object.entries(digits[index] ?? {})) {
        element.classList.toggle('lit', lit.includes(name));
      }
    });
  }
  if (!leds.hidden && now.leds) {
    [...now.leds].forEach((level, index) => document.getElementById(`led-${7 - index}`).classList.toggle('lit', level === '1'));
    leds.querySelector('.as-text').textContent = now.leds;
  }
}

// The kit's keyboard shortcuts, while the kit has the focus: a key is held
// as long as the keyboard key is.
export function initKit() {
  const kit = document.getElementById('kit');
  kit.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toUpperCase();
    const name = /^[0-9A-F]$/.test(key) ? key : shortcuts[key];
    if (!name || !document.getElementById('key-' + name.toLowerCase())) return;
    event.preventDefault();
    if (event.repeat || heldByKeyboard.has(key)) return;
    heldByKeyboard.set(key, name);
    press(name, true);
  });
  kit.addEventListener('keyup', (event) => {
    const key = event.key.toUpperCase();
    const name = heldByKeyboard.get(key);
    if (!name) return;
    heldByKeyboard.delete(key);
    press(name, false);
  });
  // Keys held when the kit loses the focus come up.
  kit.addEventListener('blur', () => {
    for (const name of heldByKeyboard.values()) press(name, false);
    heldByKeyboard.clear();
  });
}
