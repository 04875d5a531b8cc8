// Numbers as the page shows them: upper-case hexadecimal, without a suffix,
// as the listing shows addresses and bytes. It reads them as every command
// line does, through the module (a digit first: 0FFH; 10. is ten).
import { readNumber } from './module.js';

export const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

// A shown value as a number is written: a digit first (FF as 0FF).
const written = (shown) => (/^[A-F]/.test(shown) ? '0' : '') + shown;

// Lets the user change the value shown in element: a click, Enter or F2
// opens a field in its place; Enter keeps the new value, Escape drops it.
export function makeEditable(element, digits, commit) {
  element.tabIndex = 0;
  const open = () => {
    if (element.querySelector('input')) return;
    const field = document.createElement('input');
    field.value = written(element.textContent);
    field.size = digits + 1;
    field.setAttribute('aria-label', element.getAttribute('aria-label') ?? 'value');
    const shown = element.textContent;
    element.replaceChildren(field);
    field.focus();
    field.select();
    let done = false;
    const close = (keep) => {
      if (done) return;
      done = true;
      const value = readNumber(field.value, 16 ** digits - 1);
      element.textContent = shown;
      if (keep && value !== null) commit(value);
      element.focus();
    };
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') close(true);
      if (event.key === 'Escape') close(false);
      event.stopPropagation();
    });
    field.addEventListener('blur', () => close(true));
  };
  element.addEventListener('click', open);
  element.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'F2') {
      event.preventDefault();
      open();
    }
  });
}
