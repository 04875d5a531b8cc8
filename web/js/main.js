// Starts the playground: loads the module, wires the editor to the assembler
// and the assembler's output to the simulator's panels.
import { loadModule, assemble } from './module.js';
import { initEditor, sourceText, setSourceText } from './editor.js';
import { showAssembly } from './listing.js';
import { initExamples } from './examples.js';
import { initDebugger } from './debugger.js';

const assembleButton = document.getElementById('assemble');
const fileName = document.getElementById('file-name');
const status = document.getElementById('status');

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
