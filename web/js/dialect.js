// A source in the dialect its author writes: this assembler's own, or an
// Intel-style one (Intel, CP/M, MACRO-80, AS) that the converter rewrites before
// the assembler sees it. Whatever the assembler says about the rewritten
// text, its faulty lines and the line of each listing line, comes back on
// the author's own lines.
import { assemble, convert, listingSourceLines } from './module.js';

// "NAME:LINE: error X: what is wrong", as the companion writes a faulty
// line, one for each letter of the listing in its order; and
// "NAME:LINE: note: ...", a remark on the whole source.
const diagnosticPattern = /:(\d+): error (.): (.*)$/;
const notePattern = /:(\d+): note: (.*)$/;

function parseDiagnostics(text, userLine) {
  return text.split('\n').map((line) => line.match(diagnosticPattern)).filter(Boolean)
    .map(([, line, letter, meaning]) => ({ line: userLine(Number(line)), letter, meaning }));
}

function parseNotes(text, userLine) {
  return text.split('\n').map((line) => line.match(notePattern)).filter(Boolean)
    .map(([, line, note]) => ({ line: userLine(Number(line)), note }));
}

// The converter's refusals or notes, "LINE: reason" a line.
function parseRefusals(text) {
  return text.split('\n').map((line) => line.match(/^(\d+): (.*)$/)).filter(Boolean)
    .map(([, line, reason]) => ({ line: Number(line), reason }));
}

// Returns { result, converted, refusals, diagnostics, notes, textLines,
// sourceLines }: result is the assembler's (module.js) or null when the
// converter refused a line; converted the text the assembler read when it is
// not the source; textLines[i] the line of that text that listing line i + 1
// shows and sourceLines[i] the author's line, 0 for none. A macro's
// expansion shows the lines of its body.
export function assembleIn(dialect, text, name) {
  let converted = null;
  let converterNotes = [];
  let userLine = (line) => line;
  if (dialect !== 'as85') {
    const conversion = convert(text, dialect);
    if (conversion.refused < 0) {
      return { result: null, converted: null, refusals: [{ line: 1, reason: `the converter does not know the dialect ${dialect}` }],
        diagnostics: [], notes: [], textLines: [], sourceLines: [] };
    }
    if (conversion.refused !== 0) {
      return { result: null, converted: null, refusals: parseRefusals(conversion.text), diagnostics: [], notes: [],
        textLines: [], sourceLines: [] };
    }
    converted = conversion.text;
    userLine = (line) => conversion.lines[line - 1] ?? 0;
    converterNotes = parseRefusals(conversion.notes).map(({ line, reason }) => ({ line, note: reason }));
  }
  const result = assemble(converted ?? text, name);
  const textLines = listingSourceLines();
  return {
    result,
    converted,
    refusals: [],
    diagnostics: parseDiagnostics(result.diagnostics, userLine),
    notes: converterNotes.concat(parseNotes(result.diagnostics, userLine)),
    textLines,
    sourceLines: textLines.map((line) => (line > 0 ? userLine(line) : 0)),
  };
}

// What the editor underlines: [{ line, message, severity }].
export function faultyLines(assembly) {
  return [
    ...assembly.refusals.map(({ line, reason }) => ({ line, message: `not converted: ${reason}` })),
    ...assembly.diagnostics.map(({ line, letter, meaning }) => ({ line, message: `${letter}: ${meaning}` })),
    ...assembly.notes.map(({ line, note }) => ({ line, message: note, severity: 'info' })),
  ];
}
