// Numbers as the page shows and reads them: upper-case hexadecimal, without
// a suffix, as the listing shows addresses and bytes.
export const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

// Reads "1F", "1FH" or "0x1F"; null for anything else or above max.
export function parseHex(text, max) {
  const digits = text.trim().replace(/^0x/i, '').replace(/h$/i, '');
  if (!/^[0-9a-f]+$/i.test(digits)) return null;
  const value = parseInt(digits, 16);
  return value <= max ? value : null;
}

// Lets the user change the value shown in element: a click, Enter or F2
// opens a field in its place; Enter keeps the new value, Escape drops it.
export function makeEditable(element, digits, commit) {
  element.tabIndex = 0;
  const open = () => {
    if (element.querySelector('input')) return;
    const field = document.createElement('input');
    field.value = element.textContent;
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
      const value = parseHex(field.value, 16 ** digits - 1);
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
