// The assembler's output: the listing (each line clickable, an error letter
// marked with its meaning on hover), the list of faulty lines that jumps to
// the source, the console text, the hex file and the downloads. The text of
// the listing and hex elements is exactly the files, line ends included.
import { jumpToLine } from './editor.js';
import { offerDownload } from './files.js';

const listing = document.getElementById('listing');
const errors = document.getElementById('errors');
const consoleText = document.getElementById('console');
const hex = document.getElementById('hex');
const intelHexRefusal = document.getElementById('ihx-log');
const outputPanel = document.getElementById('output-panel');
const downloads = {
  lst: document.getElementById('download-lst'),
  hex: document.getElementById('download-hex'),
  ihx: document.getElementById('download-ihx'),
};

let files = { lst: '', hex: '', ihx: '' };
let stem = 'PROG';
let lineElements = [];

// Lines with their own line ends, so that the element's text is the file.
function splitKeepingEnds(text) {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

// diagnostics: what is wrong with each faulty line, in the listing's order.
// A letter that is no capital (' ) ,) is not marked, so each marked letter
// takes the next diagnostic of its own letter.
function renderListing(text, diagnostics) {
  listing.replaceChildren();
  lineElements = [null];
  let next = 0;
  for (const line of splitKeepingEnds(text)) {
    const element = document.createElement('span');
    element.className = 'line';
    element.dataset.line = String(lineElements.length);
    // Only a faulty line begins with a letter: every other line of the
    // listing, the symbol table and the trailer included, begins with a blank.
    if (/^[A-Z]/.test(line)) {
      const letter = document.createElement('span');
      letter.className = 'letter';
      letter.textContent = line[0];
      while (next < diagnostics.length && diagnostics[next].letter !== line[0]) next += 1;
      letter.title = diagnostics[next++]?.meaning ?? 'error';
      element.append(letter, line.slice(1));
    } else {
      element.textContent = line;
    }
    listing.append(element);
    lineElements.push(element);
  }
}

// items: [{ line, text }], each leading to its source line.
export function showErrors(items) {
  outputPanel.classList.add('assembled');
  errors.replaceChildren();
  for (const { line, text } of items) {
    const item = document.createElement('li');
    item.tabIndex = 0;
    item.dataset.line = String(line);
    item.textContent = text;
    item.addEventListener('click', () => jumpToLine(line));
    item.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') jumpToLine(line);
    });
    errors.append(item);
  }
}

// assembly: what dialect.js's assembleIn gives, its lines the source's.
export function showAssembly(assembly, fileName) {
  const { result, diagnostics, notes } = assembly;
  stem = fileName.replace(/\.[^./\\]*$/, '') || 'PROG';
  renderListing(result.listing, diagnostics);
  showErrors(diagnostics.map(({ line, letter, meaning }) => ({ line, text: `line ${line}: ${letter} ${meaning}` }))
    .concat(notes.map(({ line, note }) => ({ line, text: `line ${line}: note: ${note}` }))));
  consoleText.textContent = result.console;
  hex.textContent = result.hex;
  files = { lst: result.listing, hex: result.hex, ihx: result.intelHex };
  downloads.lst.disabled = !files.lst;
  downloads.hex.disabled = !files.hex;
  downloads.ihx.disabled = !files.ihx;
  showIntelHexRefusal(files.ihx ? '' : result.intelHexRefusals);
}

// reasons: the companion's, "NAME.LST:LINE: why" a line, each saying what
// to mend where the user can.
function showIntelHexRefusal(reasons) {
  intelHexRefusal.hidden = !reasons;
  intelHexRefusal.textContent = reasons ? `No Intel HEX download for this listing:\n${reasons.trimEnd()}` : '';
}

const download = (kind, extension) => offerDownload(stem + extension, files[kind]);

downloads.lst.addEventListener('click', () => download('lst', '.LST'));
downloads.hex.addEventListener('click', () => download('hex', '.HEX'));
downloads.ihx.addEventListener('click', () => download('ihx', '.IHX'));

// The debugger's hooks: a click on a listing line, and marks on lines.
export function onListingLineClick(handler) {
  listing.addEventListener('click', (event) => {
    const line = event.target.closest('.line');
    if (line) handler(Number(line.dataset.line));
  });
}

export function markLine(fileLine, className, on) {
  lineElements[fileLine]?.classList.toggle(className, on);
}

export function clearMarks(className) {
  for (const element of listing.querySelectorAll('.' + className)) element.classList.remove(className);
}

export function scrollToLine(fileLine) {
  const element = lineElements[fileLine];
  if (!element) return;
  const top = element.offsetTop - listing.offsetTop;
  if (top < listing.scrollTop || top > listing.scrollTop + listing.clientHeight - element.offsetHeight) {
    listing.scrollTop = top - listing.clientHeight / 3;
  }
}
