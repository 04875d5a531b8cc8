// Starts the playground: loads the module, wires the editor to the assembler
// (through the converter when the source is in another dialect) and the
// assembler's output to the simulator's panels.
import { loadModule, convert, describeWord } from './module.js';
import { initEditor, sourceText, setSourceText, showDiagnostics, setLanguage } from './editor.js';
import { showAssembly, showErrors } from './listing.js';
import { assembleIn, faultyLines } from './dialect.js';
import { highlighting } from './highlighting.js';
import { initExamples } from './examples.js';
import { initDebugger, toggleSourceBreakpoint } from './debugger.js';
import { initFiles } from './files.js';
import { initBoard } from './board.js';

const assembleButton = document.getElementById('assemble');
const fileName = document.getElementById('file-name');
const examples = document.getElementById('examples');
const status = document.getElementById('status');
const convertButton = document.getElementById('convert');
const dialect = document.getElementById('dialect');
const convertedPanel = document.getElementById('converted-panel');
const converted = document.getElementById('converted');

const firstProgram = `; Add the numbers 1 to 10 in A. Ctrl+Enter assembles.
        .ABS
        . = 2000H
START:  MVI A,0
        MVI B,10.
LOOP:   ADD B
        DCR B
        JNZ LOOP
        HLT
        .END START
`;

const sourceName = () => fileName.value.trim() || 'PROG.ASM';
const plural = (count, what) => `${count} ${what}${count > 1 ? 's' : ''}`;

function showConverted(text) {
  convertedPanel.hidden = dialect.value === 'as85';
  if (text !== null) converted.textContent = text;
}

function runAssembler() {
  const name = sourceName();
  const assembly = assembleIn(dialect.value, sourceText(), name);
  showDiagnostics(faultyLines(assembly));
  if (!assembly.result) {
    showErrors(assembly.refusals.map(({ line, reason }) => ({ line, text: `line ${line}: not converted: ${reason}` })));
    status.textContent = `Not converted: ${plural(assembly.refusals.length, 'line')} refused.`;
    return;
  }
  showConverted(assembly.converted);
  showAssembly(assembly, name);
  const { result } = assembly;
  const count = assembly.diagnostics.length;
  status.textContent = result.exitStatus !== 0 ? `The assembler stopped (status ${result.exitStatus}).`
    : count === 0 ? 'Assembled: no errors.' : `Assembled: ${plural(count, 'line')} with errors.`;
  document.dispatchEvent(new CustomEvent('assembled', { detail: assembly }));
}

// Replaces the source with its conversion into this assembler's dialect,
// which becomes the source's; when a line is refused, lists the refusals
// among the errors, each leading to its line, and keeps the source.
function runConverter() {
  const result = convert(sourceText(), dialect.value);
  if (result.refused === 0) {
    setSourceText(result.text);
    chooseDialect('as85');
    status.textContent = 'Converted: Ctrl+Enter assembles.';
    return;
  }
  const refusals = assembleIn(dialect.value, sourceText(), sourceName()).refusals;
  showErrors(refusals.map(({ line, reason }) => ({ line, text: `line ${line}: not converted: ${reason}` })));
  status.textContent = `Not converted: ${plural(result.refused, 'line')} refused.`;
}

// A name the menu does not offer (kept from a visit to another version of
// the page) is this assembler's dialect.
function chooseDialect(name) {
  dialect.value = name;
  if (dialect.value !== name) dialect.value = 'as85';
  localStorage.setItem('as85-playground-dialect', dialect.value);
  convertButton.disabled = dialect.value === 'as85';
  setLanguage(highlighting(dialect.value));
  showConverted(null);
}

// What a hover shows. A number is read by this assembler's rule (where
// Intel-style numbers are decimal by default), so only in its own dialect.
function describe(word) {
  return dialect.value !== 'as85' && /^[0-9]/.test(word) ? '' : describeWord(word);
}

// The status keeps to one line; its whole text is its tooltip.
function mirrorStatusInTooltip() {
  const mirror = () => { status.title = status.textContent; };
  new MutationObserver(mirror).observe(status, { childList: true, characterData: true, subtree: true });
  mirror();
}

async function start() {
  mirrorStatusInTooltip();
  try {
    await loadModule();
  } catch (error) {
    status.textContent = `The module did not load: ${error}`;
    return;
  }
  fileName.value = localStorage.getItem('as85-playground-name') ?? fileName.value;
  fileName.addEventListener('change', () => localStorage.setItem('as85-playground-name', fileName.value));
  initEditor({
    onAssemble: runAssembler,
    initialText: firstProgram,
    check: (text) => faultyLines(assembleIn(dialect.value, text, sourceName())),
    describe,
    onBreakpointClick: toggleSourceBreakpoint,
  });
  initDebugger();
  initBoard();
  chooseDialect(localStorage.getItem('as85-playground-dialect') ?? 'as85');
  dialect.addEventListener('change', () => chooseDialect(dialect.value));
  assembleButton.addEventListener('click', runAssembler);
  assembleButton.disabled = false;
  convertButton.addEventListener('click', runConverter);
  status.textContent = 'Ready.';
  document.body.dataset.ready = '1';
  // An opened file is written in the dialect the menu says; an example in this assembler's.
  const openSource = (name, text) => {
    fileName.value = name;
    localStorage.setItem('as85-playground-name', name);
    setSourceText(text);
    runAssembler();
  };
  initFiles({
    onOpen: (name, text) => {
      examples.value = '';
      openSource(name, text);
    },
    current: () => ({ name: sourceName(), text: sourceText() }),
  });
  try {
    await initExamples((name, text) => {
      chooseDialect('as85');
      openSource(name, text);
    });
  } catch (error) {
    status.textContent = `No examples: ${error}`;
  }
}

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
start();
