// The editor's colours: the editors' TextMate grammars of the two dialects
// (made at build time from the assembler's and the converter's own tables),
// run by the grammars' own JavaScript tokenizer, which gives each token the
// scopes VS Code gives it. web/build.sh puts both in the site.
import { HighlightStyle, StreamLanguage, classHighlighter, syntaxHighlighting, tags } from './codemirror.js';
import { codeMirrorStyle, streamTokenizer } from './highlight.mjs';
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

// AS writes numbers and operators the Intel style does not (0x1F, $1F, <<):
// its sources are coloured by the Intel-style grammar, which would mark
// those as faults, so nothing is marked as one.
const styles = {
  as85: codeMirrorStyle,
  intel: codeMirrorStyle,
  as: (scopes) => (codeMirrorStyle(scopes) === 'invalid' ? null : codeMirrorStyle(scopes)),
};

// The highlighting of a dialect the page offers (as85, intel, cpm, m80, as),
// as an editor extension.
export function highlighting(dialect) {
  const key = dialect === 'as85' || dialect === 'as' ? dialect : 'intel';
  if (!languages.has(key)) {
    const grammar = grammars[key === 'as85' ? 'as85' : 'as85-intel'];
    languages.set(key, [
      StreamLanguage.define(streamTokenizer(grammar, styles[key])),
      syntaxHighlighting(style),
      // Class names by tag as well (tok-keyword, tok-number ...), for a
      // user's style sheet and for the tests.
      syntaxHighlighting(classHighlighter),
    ]);
  }
  return languages.get(key);
}
