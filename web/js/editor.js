// The source editor: a text area with line numbers beside it, kept in the
// browser's local storage between visits; Ctrl+Enter assembles.
const source = document.getElementById('source');
const gutter = document.getElementById('gutter');
const storageKey = 'as85-playground-source';

function lineCount() {
  let count = 1;
  for (const c of source.value) if (c === '\n') count++;
  return count;
}

function renumber() {
  const count = lineCount();
  let text = '';
  for (let n = 1; n <= count; n++) text += n + '\n';
  gutter.textContent = text;
  gutter.scrollTop = source.scrollTop;
}

export function initEditor({ onAssemble, initialText }) {
  const saved = localStorage.getItem(storageKey);
  source.value = saved ?? initialText;
  renumber();
  source.addEventListener('input', () => {
    renumber();
    localStorage.setItem(storageKey, source.value);
  });
  source.addEventListener('scroll', () => { gutter.scrollTop = source.scrollTop; });
  source.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      onAssemble();
    } else if (event.key === 'Tab' && !event.shiftKey) {
      // A tab belongs in a source; Escape then Tab leaves the editor.
      if (source.dataset.escaped === '1') return;
      event.preventDefault();
      source.setRangeText('\t', source.selectionStart, source.selectionEnd, 'end');
      source.dispatchEvent(new Event('input'));
    } else if (event.key === 'Escape') {
      source.dataset.escaped = '1';
      return;
    }
    source.dataset.escaped = '';
  });
  return !!saved;
}

export function sourceText() {
  return source.value;
}

export function setSourceText(text) {
  source.value = text;
  source.scrollTop = 0;
  renumber();
  localStorage.setItem(storageKey, text);
}

// Selects line n (from 1) of the source and scrolls it into view.
export function jumpToLine(n) {
  const lines = source.value.split('\n');
  let start = 0;
  for (let i = 0; i < n - 1 && i < lines.length; i++) start += lines[i].length + 1;
  const end = start + (lines[n - 1] ?? '').length;
  source.focus();
  source.setSelectionRange(start, end);
  const lineHeight = source.scrollHeight / lines.length;
  source.scrollTop = Math.max(0, (n - 1) * lineHeight - source.clientHeight / 3);
  gutter.scrollTop = source.scrollTop;
}
