// The WebAssembly module (the assembler, its companion and the simulator) and
// the few calls the panels make on it. Every string crosses as UTF-8.
import createModule from '../as85.mjs';

let wasm = null;

export async function loadModule() {
  wasm = await createModule();
}

const call = (name, returns, types, args) => wasm.ccall(name, returns, types, args);

// Parts of an assembly, in the order the binding numbers them.
const parts = ['console', 'listing', 'hex', 'intelHex', 'intelHexLog', 'diagnostics'];

export function assemble(source, fileName) {
  const result = { exitStatus: call('pg_assemble', 'number', ['string', 'string'], [source, fileName]) };
  parts.forEach((part, index) => {
    result[part] = call('pg_assembly_part', 'string', ['number'], [index]);
  });
  return result;
}
