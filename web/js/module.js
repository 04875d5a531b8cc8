// The WebAssembly module (the assembler, its companion and the simulator) and
// the few calls the panels make on it. Every string crosses as UTF-8.
import createModule from '../as85.mjs';

let wasm = null;

export async function loadModule() {
  wasm = await createModule();
}

const call = (name, returns, types, args) => wasm.ccall(name, returns, types, args);
const numbers = (text) => (text ? text.split(' ').map(Number) : []);

// Parts of an assembly, in the order the binding numbers them.
const parts = ['console', 'listing', 'hex', 'intelHex', 'intelHexRefusals', 'diagnostics'];

export function assemble(source, fileName) {
  const result = { exitStatus: call('pg_assemble', 'number', ['string', 'string'], [source, fileName]) };
  parts.forEach((part, index) => {
    result[part] = call('pg_assembly_part', 'string', ['number'], [index]);
  });
  return result;
}

// The converter from Intel-style sources: { refused, text, lines, notes },
// where text is the converted source when refused is 0 and else the
// refusals, and notes the lines converted as written that may not say what
// their author meant, both "LINE: reason" a line by the source's lines.
// lines gives, for each line of the converted text, the source line it comes from.
export function convert(source, dialect) {
  const refused = call('pg_convert', 'number', ['string', 'string'], [source, dialect]);
  return {
    refused,
    text: call('pg_conversion', 'string', [], []),
    lines: numbers(call('pg_conversion_lines', 'string', [], [])),
    notes: call('pg_conversion_notes', 'string', [], []),
  };
}

// For each line of the last assembly's listing file (index 0 its first),
// the source line it shows, 0 for none.
export const listingSourceLines = () => numbers(call('pg_line_map', 'string', [], []));

// What a hover over word shows, as Markdown; empty when nothing.
export const describeWord = (word) => call('pg_hover', 'string', ['string'], [word]);

// The simulator. A model is 8085 or 8080; budgets are T-states.
export const endings = ['stepped', 'halted', 'breakpoint', 'returned', 'budget'];
export const loadProgram = (model) => call('pg_load', 'string', ['number'], [model]);
export const resetMachine = (model) => call('pg_reset', null, ['number'], [model]);
export const step = () => endings[call('pg_step', 'number', [], [])];
export const run = (budget) => endings[call('pg_run', 'number', ['number'], [budget])];
export const stepOver = (budget) => endings[call('pg_step_over', 'number', ['number'], [budget])];
export const stepOut = (budget) => endings[call('pg_step_out', 'number', ['number'], [budget])];
// Words from SP up: [{ address, word, call, next }], call -1 when the word is no return address.
export const stack = (count) => JSON.parse(call('pg_stack', 'string', ['number'], [count]));
export const machineState = () => JSON.parse(call('pg_state', 'string', [], []));
export const setRegister = (name, value) => call('pg_set_register', null, ['string', 'number'], [name, value]);
export const peek = (address) => call('pg_peek', 'number', ['number'], [address]);
export const poke = (address, value) => call('pg_poke', null, ['number', 'number'], [address, value]);
export const toggleBreakpoint = (line) => call('pg_toggle_breakpoint', 'number', ['number'], [line]) === 1;
export const raise = (line) => call('pg_raise', null, ['number'], [line]);
// bytes: a list as as85sim's --in takes it; returns why it is refused, '' when set.
export const setInput = (port, bytes) => call('pg_set_input', 'string', ['number', 'string'], [port, bytes]);
// The ports given lists: [{ port, read, bytes }], read how many IN has taken.
export const inputs = () => JSON.parse(call('pg_inputs', 'string', [], []));
export const setSid = (level) => call('pg_set_sid', null, ['number'], [level ? 1 : 0]);
// A number typed in the page, by the command lines' rule (a digit first,
// H . Q # as in a source); null when it is none or above max.
export function readNumber(text, max) {
  const value = call('pg_read_number', 'number', ['string', 'number'], [text.trim(), max]);
  return value < 0 ? null : value;
}
export function takeEvents() {
  return call('pg_events', 'string', [], []).split('\n').filter(Boolean).map((line) => {
    const [tStates, port, value] = line.split(' ').map(Number);
    return { tStates, port, value };
  });
}

// The boards: a built-in board's name or a board file's text ('' for the
// processor alone); each returns why it refused, '' when it did not.
export const chooseBoard = (nameOrText) => call('pg_board', 'string', ['string'], [nameOrText]);
// { name, description, clockHz, display, digits, keys, leds, switches, console, terminalChoice }, {} with no board.
export const boardParts = () => JSON.parse(call('pg_board_parts', 'string', [], []));
// A ROM image's bytes (a Uint8Array; empty for the board's own ROM again).
export const loadRom = (bytes, name) => call('pg_rom', 'string', ['array', 'number', 'string'], [bytes, bytes.length, name]);
// { display, segments, leds, console }: console is what was printed since the last call.
export const panel = () => JSON.parse(call('pg_panel', 'string', [], []));
export const boardKey = (name, down) => call('pg_key', 'number', ['string', 'number'], [name, down ? 1 : 0]) === 1;
export const typeCharacter = (code) => call('pg_type', null, ['number'], [code]);
// The serial terminal a board offers (terminalChoice) wired or not, from the next chooseBoard.
export const setBoardTerminal = (on) => call('pg_board_terminal', null, ['number'], [on ? 1 : 0]);
export const setSwitches = (levels) => call('pg_set_switches', null, ['number'], [levels]);
