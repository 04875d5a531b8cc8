// Numbers as the page shows them: upper-case hexadecimal, without a suffix,
// as the listing shows addresses and bytes. It reads them as every command
// line does, through the module (a digit first: 0FFH; 10. is ten).
import { readNumber } from './module.js';

export const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

// A shown value as a number is written: a digit first (FF as 0FF).
export const written = (shown) => (/^[A-F]/.test(shown) ? '0' : '') + shown;

// Lets the user change the value shown in element: a click, Enter or F2
// opens a field in its place; Enter keeps the new value, Escape drops it.
// field.offer(shown) is the field's first text and field.read(text) its value
// (null when refused); by default the shown hexadecimal digits, read as a
// number of up to digits hexadecimal digits.
export function makeEditable(element, digits, commit, field = {}) {
  const offer = field.offer ?? written;
  const read = field.read ?? ((text) => readNumber(text, 16 ** digits - 1));
  element.tabIndex = 0;
  const open = () => {
    if (element.querySelector('input')) return;
    const input = document.createElement('input');
    input.value = offer(element.textContent);
    input.size = field.size ?? digits + 1;
    input.setAttribute('aria-label', element.getAttribute('aria-label') ?? 'value');
    const shown = element.textContent;
    element.replaceChildren(input);
    input.focus();
    input.select();
    let done = false;
    const close = (keep) => {
      if (done) return;
      done = true;
      const value = read(input.value);
      element.textContent = shown;
      if (keep && value !== null) commit(value);
      element.focus();
    };
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') close(true);
      if (event.key === 'Escape') close(false);
      event.stopPropagation();
    });
    input.addEventListener('blur', () => close(true));
  };
  element.addEventListener('click', open);
  element.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'F2') {
      event.preventDefault();
      open();
    }
  });
}
