// Starts the playground: loads the module, wires the editor to the assembler
// and the assembler's output to the simulator's panels.
import { loadModule, assemble, convert } from './module.js';
import { initEditor, sourceText, setSourceText, jumpToLine } from './editor.js';
import { showAssembly } from './listing.js';
import { initExamples } from './examples.js';
import { initDebugger } from './debugger.js';

const assembleButton = document.getElementById('assemble');
const fileName = document.getElementById('file-name');
const status = document.getElementById('status');
const convertButton = document.getElementById('convert');
const dialect = document.getElementById('convert-dialect');
const errors = document.getElementById('errors');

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

function runAssembler() {
  const name = fileName.value.trim() || 'PROG.ASM';
  const result = assemble(sourceText(), name);
  const diagnostics = showAssembly(result, name);
  const count = diagnostics.length;
  status.textContent = result.exitStatus !== 0 ? `The assembler stopped (status ${result.exitStatus}).`
    : count === 0 ? 'Assembled: no errors.' : `Assembled: ${count} line${count > 1 ? 's' : ''} with errors.`;
  document.dispatchEvent(new CustomEvent('assembled', { detail: result }));
}

// Replaces the source with its conversion; when a line is refused, lists the
// refusals among the errors, each leading to its line, and keeps the source.
function runConverter() {
  const result = convert(sourceText(), dialect.value);
  errors.replaceChildren();
  if (result.refused === 0) {
    setSourceText(result.text);
    status.textContent = 'Converted: Ctrl+Enter assembles.';
    return;
  }
  for (const refusal of result.text.split('\n').filter(Boolean)) {
    const item = document.createElement('li');
    item.textContent = refusal;
    const line = parseInt(refusal, 10);
    item.addEventListener('click', () => jumpToLine(line));
    errors.append(item);
  }
  status.textContent = `Not converted: ${result.refused} line${result.refused > 1 ? 's' : ''} refused.`;
}

async function start() {
  try {
    await loadModule();
  } catch (error) {
    status.textContent = `The module did not load: ${error}`;
    return;
  }
  fileName.value = localStorage.getItem('as85-playground-name') ?? fileName.value;
  fileName.addEventListener('change', () => localStorage.setItem('as85-playground-name', fileName.value));
  initDebugger();
  initEditor({ onAssemble: runAssembler, initialText: firstProgram });
  assembleButton.addEventListener('click', runAssembler);
  assembleButton.disabled = false;
  convertButton.addEventListener('click', runConverter);
  convertButton.disabled = false;
  status.textContent = 'Ready.';
  document.body.dataset.ready = '1';
  try {
    await initExamples((name, text) => {
      fileName.value = name;
      localStorage.setItem('as85-playground-name', name);
      setSourceText(text);
      runAssembler();
    });
  } catch (error) {
    status.textContent = `No examples: ${error}`;
  }
}

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
start();
