// The editor's colours for a dialect: comments, labels, the statement's
// mnemonic or directive, numbers, character constants and strings.
import { HighlightStyle, StreamLanguage, syntaxHighlighting, tags } from './codemirror.js';

const style = HighlightStyle.define([
  { tag: tags.comment, color: '#6a737d', fontStyle: 'italic' },
  { tag: tags.labelName, color: '#6f42c1' },
  { tag: tags.keyword, color: '#1f5fa8', fontWeight: 'bold' },
  { tag: tags.number, color: '#b35900' },
  { tag: tags.string, color: '#22863a' },
]);

function tokenizer(dialect) {
  const intel = dialect !== 'as85';
  const name = intel ? /^[A-Za-z?@_.$][A-Za-z0-9?@_$.]*/ : /^[A-Za-z$._][A-Za-z0-9$._]*/;
  return {
    name: dialect,
    startState: () => ({ statement: false }),
    token(stream, state) {
      if (stream.sol()) state.statement = false;
      if (stream.eatSpace()) return null;
      if (stream.eat(';')) {
        stream.skipToEnd();
        return 'comment';
      }
      if (stream.match(intel ? /^'(?:[^']|'')*'?|^"(?:[^"]|"")*"?/ : /^'.'?/)) return 'string';
      if (stream.match(/^[0-9][0-9A-Za-z$]*[.#]?/)) return 'number';
      const word = stream.match(name);
      if (word) {
        if (stream.match(/^\s*::?/, false)) return 'labelName';
        if (state.statement) return null;
        state.statement = true;
        return stream.match(/^\s*=/, false) ? 'labelName' : 'keyword';
      }
      stream.next();
      return null;
    },
  };
}

export function highlighting(dialect) {
  return [StreamLanguage.define(tokenizer(dialect)), syntaxHighlighting(style)];
}
