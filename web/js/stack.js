// The stack: the words from SP up, a return address named with the call
// that pushed it.
import { hex } from './hex.js';
import { stack } from './module.js';

const table = document.getElementById('stack');
const shownWords = 8;

export function showStack() {
  const rows = stack(shownWords).map(({ address, word, call, next }, index) => {
    const row = document.createElement('tr');
    const cells = [index === 0 ? 'SP' : '', hex(address, 4), hex(word, 4),
      call >= 0 ? `return address of ${next} at ${hex(call, 4)}` : ''];
    for (const text of cells) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    if (call >= 0) row.classList.add('return');
    return row;
  });
  table.replaceChildren(...rows);
}
