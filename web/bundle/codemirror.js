// The parts of CodeMirror that the page's editor uses, in one module:
// web/build.sh bundles this file into the site as js/codemirror.js, so the
// page loads no package at run time and works offline like the rest of it.
export { Compartment, EditorState, RangeSet, StateEffect, StateField } from '@codemirror/state';
export {
  Decoration, EditorView, GutterMarker, drawSelection, gutter, highlightActiveLine, highlightSpecialChars,
  hoverTooltip, keymap, lineNumbers,
} from '@codemirror/view';
export {
  defaultKeymap, history, historyKeymap, insertNewline, insertTab, simplifySelection, temporarilySetTabFocusMode,
} from '@codemirror/commands';
export { HighlightStyle, StreamLanguage, syntaxHighlighting } from '@codemirror/language';
export { linter, setDiagnostics } from '@codemirror/lint';
export { classHighlighter, tags } from '@lezer/highlight';
