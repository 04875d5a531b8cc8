// The source editor: CodeMirror with line numbers, the dialect's highlighting,
// the assembler's errors underlined as you type, a description on hover, and
// a gutter of breakpoints on the source's own lines, with the line the
// processor is at marked. The text is kept in the browser's local storage
// between visits. Keys: Ctrl+Enter assembles; Tab inserts a tab (Escape then
// Tab leaves the editor); Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) undo and redo;
// F9 sets or clears a breakpoint on the cursor's line.
import {
  Compartment, Decoration, EditorState, EditorView, GutterMarker, RangeSet, StateEffect, StateField, defaultKeymap,
  drawSelection, gutter, highlightActiveLine, highlightSpecialChars, history, historyKeymap, hoverTooltip,
  insertNewline, insertTab, keymap, lineNumbers, linter, setDiagnostics, simplifySelection, temporarilySetTabFocusMode,
} from './codemirror.js';
import { renderMarkdown } from './markdown.js';

const host = document.getElementById('source');
const storageKey = 'as85-playground-source';
let view = null;
const languageSlot = new Compartment();

// Breakpoints are markers on lines, so that they move with their line as
// text is typed above it.
const breakpointMarker = new class extends GutterMarker {
  toDOM() {
    const dot = document.createElement('span');
    dot.className = 'breakpoint-dot';
    dot.textContent = '●';
    return dot;
  }
}();
const setBreakpoints = StateEffect.define();
const breakpoints = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    let next = set.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setBreakpoints)) {
        next = RangeSet.of(effect.value.map((line) => breakpointMarker.range(transaction.state.doc.line(line).from)));
      }
    }
    return next;
  },
});

// The line of the instruction the processor is at.
const currentLineDecoration = Decoration.line({ class: 'cm-current-instruction' });
const setCurrentLine = StateEffect.define();
const currentLine = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    let next = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setCurrentLine)) {
        next = effect.value > 0 ? Decoration.set([currentLineDecoration.range(transaction.state.doc.line(effect.value).from)])
          : Decoration.none;
      }
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// A word under the pointer: a name, a mnemonic, a directive or a number with
// its suffix.
const wordCharacter = /[A-Za-z0-9$._#]/;

function wordAt(state, pos) {
  const line = state.doc.lineAt(pos);
  let start = pos - line.from;
  let end = start;
  while (start > 0 && wordCharacter.test(line.text[start - 1])) start--;
  while (end < line.text.length && wordCharacter.test(line.text[end])) end++;
  if (start === end) return null;
  return { from: line.from + start, to: line.from + end, text: line.text.slice(start, end) };
}

// A diagnostic underlines its line from the first character that is not a
// blank to the end.
function lineDiagnostics(state, items) {
  const diagnostics = [];
  for (const { line, message, severity } of items) {
    if (line < 1 || line > state.doc.lines) continue;
    const { from, to, text } = state.doc.line(line);
    const start = from + (text.length - text.trimStart().length);
    diagnostics.push({ from: start < to ? start : from, to, severity: severity ?? 'error', message });
  }
  return diagnostics;
}

function clampLine(line) {
  return Math.min(Math.max(line, 1), view.state.doc.lines);
}

// check(text) gives the faulty lines of a text, [{ line, message }];
// describe(word) the Markdown shown on a hover, or an empty string;
// language is the highlighting as a CodeMirror extension.
export function initEditor({ onAssemble, initialText, check, describe, onBreakpointClick, language }) {
  const saved = localStorage.getItem(storageKey);
  const escapeThenTab = (target) => {
    simplifySelection(target);
    return temporarilySetTabFocusMode(target);
  };
  view = new EditorView({
    parent: host,
    state: EditorState.create({
      doc: saved ?? initialText,
      extensions: [
        lineNumbers(),
        gutter({
          class: 'cm-breakpoints',
          markers: (v) => v.state.field(breakpoints),
          initialSpacer: () => breakpointMarker,
          domEventHandlers: {
            mousedown(v, block) {
              onBreakpointClick(v.state.doc.lineAt(block.from).number);
              return true;
            },
          },
        }),
        breakpoints,
        currentLine,
        highlightSpecialChars(),
        history(),
        drawSelection(),
        highlightActiveLine(),
        EditorState.tabSize.of(8),
        languageSlot.of(language ?? []),
        keymap.of([
          { key: 'Mod-Enter', run: () => { onAssemble(); return true; } },
          // Enter starts a bare line, as in a text area: a label starts in column 1.
          { key: 'Enter', run: insertNewline },
          { key: 'Tab', run: insertTab },
          { key: 'Escape', run: escapeThenTab },
          { key: 'F9', run: (v) => { onBreakpointClick(v.state.doc.lineAt(v.state.selection.main.head).number); return true; } },
          ...defaultKeymap,
          ...historyKeymap,
        ]),
        linter((v) => lineDiagnostics(v.state, check(v.state.doc.toString())), { delay: 400 }),
        hoverTooltip((v, pos) => {
          const word = wordAt(v.state, pos);
          const text = word && describe(word.text);
          if (!text) return null;
          return {
            pos: word.from,
            end: word.to,
            above: true,
            create() {
              const dom = document.createElement('div');
              dom.className = 'hover-text';
              dom.append(...renderMarkdown(text));
              return { dom };
            },
          };
        }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) localStorage.setItem(storageKey, update.state.doc.toString());
        }),
        EditorView.contentAttributes.of({
          'aria-label': 'Assembly source (Ctrl+Enter assembles)', spellcheck: 'false', autocapitalize: 'off',
        }),
      ],
    }),
  });
  // Read as a text area's value, for whatever reads the source from the page.
  Object.defineProperty(host, 'value', { get: () => view.state.doc.toString() });
  return !!saved;
}

export function sourceText() {
  return view.state.doc.toString();
}

export function setSourceText(text) {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: { anchor: 0 },
    effects: [setBreakpoints.of([]), setCurrentLine.of(0), EditorView.scrollIntoView(0)],
  });
}

// Selects line n (from 1) of the source and scrolls it into view.
export function jumpToLine(n) {
  const line = view.state.doc.line(clampLine(n));
  view.dispatch({ selection: { anchor: line.from, head: line.to }, effects: EditorView.scrollIntoView(line.from, { y: 'center' }) });
  view.focus();
}

// Shows the faulty lines now, as the check would after a pause in typing.
export function showDiagnostics(items) {
  view.dispatch(setDiagnostics(view.state, lineDiagnostics(view.state, items)));
}

// The lines with a breakpoint, in order.
export function breakpointLines() {
  const lines = [];
  for (let cursor = view.state.field(breakpoints).iter(); cursor.value; cursor.next()) {
    lines.push(view.state.doc.lineAt(cursor.from).number);
  }
  return lines;
}

export function setBreakpointLines(lines) {
  const valid = [...new Set(lines.filter((line) => line >= 1 && line <= view.state.doc.lines))].sort((a, b) => a - b);
  view.dispatch({ effects: setBreakpoints.of(valid) });
}

// Marks the line the processor is at and scrolls it into view; 0 clears it.
export function markCurrentLine(n) {
  const line = n > 0 && n <= view.state.doc.lines ? n : 0;
  const effects = [setCurrentLine.of(line)];
  if (line) effects.push(EditorView.scrollIntoView(view.state.doc.line(line).from, { y: 'nearest' }));
  view.dispatch({ effects });
}

// The highlighting changes with the dialect.
export function setLanguage(extension) {
  view.dispatch({ effects: languageSlot.reconfigure(extension) });
}
