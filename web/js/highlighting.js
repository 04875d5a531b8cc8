// The editor's colours: the editors' TextMate grammars of the dialects
// (made at build time from the assembler's and the converter's own tables),
// run by the grammars' own JavaScript tokenizer, which gives each token the
// scopes VS Code gives it. web/build.sh puts them in the site.
import { HighlightStyle, StreamLanguage, classHighlighter, syntaxHighlighting, tags } from './codemirror.js';
import { streamTokenizer } from './highlight.mjs';
import grammars from './grammars.js';

const style = HighlightStyle.define([
  { tag: tags.comment, color: '#6a737d', fontStyle: 'italic' },
  { tag: [tags.labelName, tags.macroName], color: '#6f42c1' },
  { tag: tags.keyword, color: '#1f5fa8', fontWeight: 'bold' },
  { tag: [tags.processingInstruction, tags.controlKeyword], color: '#a3155f', fontWeight: 'bold' },
  { tag: tags.atom, color: '#0b7285' },
  { tag: tags.number, color: '#b35900' },
  { tag: tags.string, color: '#22863a' },
  { tag: tags.invalid, color: '#b3261e', textDecoration: 'underline wavy' },
  { tag: [tags.self, tags.operatorKeyword], color: '#0b7285' },
]);

const languages = new Map();

// The highlighting of a dialect the page offers (as85, intel, cpm, m80,
// as), as an editor extension: AS has a grammar of its own, the Intel
// family shares one.
export function highlighting(dialect) {
  const name = { as85: 'as85', as: 'as85-as' }[dialect] ?? 'as85-intel';
  if (!languages.has(name)) {
    languages.set(name, [
      StreamLanguage.define(streamTokenizer(grammars[name])),
      syntaxHighlighting(style),
      // Class names by tag as well (tok-keyword, tok-number ...), for a
      // user's style sheet and for the tests.
      syntaxHighlighting(classHighlighter),
    ]);
  }
  return languages.get(name);
}
