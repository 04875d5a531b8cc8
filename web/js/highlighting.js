// The editor's colours, from the same description of each dialect's tokens
// that the editors' grammars are written from (editors/vscode/grammar/
// rules.mjs; web/build.sh puts it in the site as js/dialects.js). A line is
// read as a grammar made from it reads it: labels, then an assignment, a
// definition, a mnemonic or directive with its registers, or any other
// statement; then the operand tokens, tried in order; a comment to the end.
import { HighlightStyle, StreamLanguage, classHighlighter, syntaxHighlighting, tags } from './codemirror.js';
import descriptions from './dialects.js';

// Each token class of the description as a highlighting tag.
const tagOf = {
  comment: tags.lineComment,
  ignored: tags.comment,
  label: tags.labelName,
  labelColon: tags.punctuation,
  definedName: tags.definition(tags.variableName),
  macroName: tags.macroName,
  macroCall: tags.macroName,
  assignment: tags.definitionOperator,
  mnemonic: tags.keyword,
  directive: tags.processingInstruction,
  macroWord: tags.controlKeyword,
  register: tags.special(tags.variableName),
  pair: tags.special(tags.variableName),
  locationCounter: tags.self,
  hex: tags.number,
  decimal: tags.number,
  octal: tags.number,
  binary: tags.number,
  character: tags.string,
  string: tags.string,
  stringQuote: tags.string,
  badNumber: tags.invalid,
  unclosed: tags.invalid,
  missingText: tags.invalid,
  unknown: tags.invalid,
  byteFunction: tags.function(tags.variableName),
  operatorWord: tags.operatorKeyword,
  operator: tags.arithmeticOperator,
  comma: tags.separator,
  parenthesis: tags.paren,
  name: tags.variableName,
};

const style = HighlightStyle.define([
  { tag: tags.comment, color: '#6a737d', fontStyle: 'italic' },
  { tag: tags.labelName, color: '#6f42c1' },
  { tag: tags.definition(tags.variableName), color: '#6f42c1' },
  { tag: tags.macroName, color: '#6f42c1', fontStyle: 'italic' },
  { tag: tags.keyword, color: '#1f5fa8', fontWeight: 'bold' },
  { tag: [tags.processingInstruction, tags.controlKeyword], color: '#a3155f', fontWeight: 'bold' },
  { tag: tags.special(tags.variableName), color: '#0b7285' },
  { tag: tags.number, color: '#b35900' },
  { tag: tags.string, color: '#22863a' },
  { tag: tags.invalid, color: '#b3261e', textDecoration: 'underline wavy' },
  { tag: [tags.self, tags.function(tags.variableName), tags.operatorKeyword], color: '#0b7285' },
]);

// Longest first, so that CPE is not read as CP followed by E.
function wordsPattern(words) {
  const escape = (word) => word.replace(/[.$?*+()[\]{}|\\^]/g, '\\$&');
  return [...words].sort((a, b) => b.length - a.length || a.localeCompare(b)).map(escape).join('|');
}

// The description's patterns as sticky regular expressions: each is tried
// at one place of the line.
function compile(dialect) {
  const at = (source, flags = '') => new RegExp(source, `y${flags}`);
  const nameChar = `[${dialect.nameChars}]`;
  const end = `(?!${nameChar})`;
  const name = `${dialect.nameStart}${nameChar}*`;
  const keywords = wordsPattern(dialect.statements.flatMap((entry) => entry.words));
  const operand = (pattern) => (typeof pattern === 'string' ? [pattern, 'register'] : [pattern.pair, 'pair']);
  return {
    dialect,
    blanks: at('[ \\t]*'),
    comment: dialect.comment,
    formFeedEnds: dialect.name === 'as85',
    delimitedText: dialect.delimitedText && at(`(${wordsPattern([dialect.delimitedText])})${end}[ \\t]*`, 'i'),
    label: at(`(${name})([ \\t]*)(${dialect.labelColons})`),
    locationAssignment: dialect.locationAssignment && at(`(${dialect.locationAssignment})([ \\t]*)(=)`),
    assignment: dialect.assignment && at(`(${name})([ \\t]*)(=)`),
    defining: Object.entries(dialect.definingWords ?? {}).map(([definedClass, words]) => ({
      pattern: at(`(${name})([ \\t]+)(${wordsPattern(words)})${end}`, 'i'),
      classes: [definedClass, null, definedClass === 'macroName' ? 'macroWord' : 'directive'],
    })),
    labelBeforeKeyword: dialect.labelsWithoutColon && at(`(?!(?:${keywords})${end})(${name})(?=[ \\t]+(?:${keywords})${end})`, 'i'),
    labelAlone: dialect.labelsWithoutColon
      && at(`(?!(?:${keywords})${end})(${name})(?=[ \\t]*(?:${dialect.comment}|$))`, 'i'),
    statements: dialect.statements.map(({ class: tokenClass, words, operands }) => ({
      pattern: at(`(${wordsPattern(words)})${end}`, 'i'),
      tokenClass,
      operands: operands.map(operand).map(([pattern, operandClass]) => ({ pattern, operandClass })),
      end,
    })),
    tokens: dialect.tokens.map(([tokenClass, pattern]) => ({ tokenClass, pattern: at(pattern) })),
  };
}

// [[end, class]], one a stretch of the line, class null where none.
function readLine(grammar, text) {
  const spans = [];
  let pos = 0;
  const put = (length, tokenClass) => {
    if (length > 0) spans.push([pos += length, tokenClass]);
  };
  const match = (pattern) => {
    pattern.lastIndex = pos;
    return pattern.exec(text);
  };
  const blanks = () => put(match(grammar.blanks)[0].length, null);
  const groups = (found, classes) => classes.forEach((tokenClass, index) => put(found[index + 1].length, tokenClass));
  // The rest of the line, once its comment or form feed is reached.
  const statementEnded = () => {
    if (text[pos] === grammar.comment) put(text.length - pos, 'comment');
    else if (grammar.formFeedEnds && text[pos] === '\f') put(text.length - pos, 'ignored');
    else return false;
    return true;
  };
  const operands = () => {
    while (pos < text.length) {
      blanks();
      if (pos >= text.length || statementEnded()) return;
      const token = grammar.tokens.find(({ pattern }) => match(pattern)?.[0].length > 0);
      if (token) put(match(token.pattern)[0].length, token.tokenClass);
      else put(1, null);
    }
  };

  blanks();
  for (let found; (found = match(grammar.label)); blanks()) groups(found, ['label', null, 'labelColon']);
  if (statementEnded()) return spans;
  let found = grammar.delimitedText && match(grammar.delimitedText);
  if (found) {
    const rest = text.slice(pos + found[0].length);
    if (rest === '' || /^\s*$/.test(rest)) {
      put(found[1].length, 'missingText');
      return spans;
    }
    put(found[1].length, 'directive');
    blanks();
    const close = text.indexOf(text[pos], pos + 1);
    if (close < 0) {
      put(text.length - pos, 'unclosed');
      return spans;
    }
    put(1, 'stringQuote');
    put(close - pos, 'string');
    put(1, 'stringQuote');
    operands();
    return spans;
  }
  for (const [pattern, classes] of [
    [grammar.locationAssignment, ['locationCounter', null, 'assignment']],
    [grammar.assignment, ['definedName', null, 'assignment']],
    ...grammar.defining.map((defining) => [defining.pattern, defining.classes]),
  ]) {
    found = pattern && match(pattern);
    if (found) {
      groups(found, classes);
      operands();
      return spans;
    }
  }
  found = grammar.labelBeforeKeyword && (match(grammar.labelBeforeKeyword) ?? match(grammar.labelAlone));
  if (found) {
    put(found[1].length, 'label');
    blanks();
  }
  const statement = grammar.statements.find(({ pattern }) => match(pattern));
  if (statement) {
    put(match(statement.pattern)[1].length, statement.tokenClass);
    statement.operands.forEach(({ pattern, operandClass }, index) => {
      const separator = index === 0 ? '[ \\t]+' : '[ \\t]*,?[ \\t]*';
      const operand = match(new RegExp(`(${separator})(${pattern})${statement.end}`, 'iy'));
      if (operand) {
        const comma = operand[1].indexOf(',');
        if (comma < 0) put(operand[1].length, null);
        else groups([null, operand[1].slice(0, comma), ',', operand[1].slice(comma + 1)], [null, 'comma', null]);
        put(operand[2].length, operandClass);
      }
    });
  } else if (grammar.dialect.otherStatement === 'macroCall') {
    found = match(new RegExp(`${grammar.dialect.nameStart}[${grammar.dialect.nameChars}]*`, 'y'));
    if (found) put(found[0].length, 'macroCall');
  }
  operands();
  return spans;
}

const languages = new Map();

// The highlighting of a dialect the page offers (as85, intel, cpm, m80), as
// an editor extension.
export function highlighting(dialectName) {
  const name = dialectName === 'as85' ? 'as85' : 'as85-intel';
  if (!languages.has(name)) {
    const grammar = compile(descriptions.dialects.find((dialect) => dialect.name === name));
    languages.set(name, [
      StreamLanguage.define({
        name,
        startState: () => ({ spans: [], next: 0 }),
        copyState: (state) => ({ spans: state.spans, next: state.next }),
        token(stream, state) {
          if (stream.sol()) {
            state.spans = readLine(grammar, stream.string);
            state.next = 0;
          }
          while (state.next < state.spans.length && state.spans[state.next][0] <= stream.pos) state.next++;
          const span = state.spans[state.next];
          if (!span) {
            stream.skipToEnd();
            return null;
          }
          stream.pos = span[0];
          return span[1];
        },
        tokenTable: tagOf,
      }),
      syntaxHighlighting(style),
      // Class names by tag as well (tok-keyword, tok-number ...), for a
      // user's style sheet and for the tests.
      syntaxHighlighting(classHighlighter),
    ]);
  }
  return languages.get(name);
}
