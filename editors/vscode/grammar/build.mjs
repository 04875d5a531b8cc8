// Writes the TextMate grammars of the dialects described in rules.mjs (VS
// Code reads them, and the playground's editor through highlight.mjs).
// Usage: node grammar/build.mjs OUTPUT_FOLDER
import { mkdirSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { dialects, tokenClasses, wordsPattern } from './rules.mjs';

export function textMateGrammar(dialect) {
  const scope = (tokenClass, detail) => `${tokenClasses[tokenClass]}${detail ? `.${detail}` : ''}.${dialect.name}`;
  const nameChar = `[${dialect.nameChars}]`;
  const start = `(?<!${nameChar})`;
  const end = `(?!${nameChar})`;
  const name = `${dialect.nameStart}${nameChar}*`;
  // A statement ends at its comment; in as85 a form feed or a NUL ends it
  // too, and the rest of the line is not read.
  const statementEnd = dialect.name === 'as85' ? '(?=[;\\f\\x00])|$' : '(?=;)|$';
  const word = (words) => `${start}((?i:${wordsPattern(words)}))${end}`;
  const operand = { include: '#operand' };

  const statement = ({ class: tokenClass, words, operands }) => {
    const captures = { 1: { name: scope(tokenClass) } };
    const form = (operandPattern) =>
      typeof operandPattern === 'string' ? [operandPattern, 'register'] : [operandPattern.pair, 'pair'];
    let begin = word(words);
    if (operands.length > 0) {
      const [first, firstClass] = form(operands[0]);
      captures[2] = { name: scope(firstClass) };
      let tail = '';
      if (operands.length > 1) {
        // MOV A B lacks its comma, and still names two registers.
        const [second, secondClass] = form(operands[1]);
        tail = `(?:[ \\t]*(,)?[ \\t]*((?i:${second}))${end})?`;
        captures[3] = { name: scope('comma') };
        captures[4] = { name: scope(secondClass) };
      }
      begin += `(?:[ \\t]+((?i:${first}))${end}${tail})?`;
    }
    return { begin, beginCaptures: captures, end: statementEnd, patterns: [operand] };
  };

  const patterns = [{ match: `${dialect.comment}.*$`, name: scope('comment') }];
  if (dialect.name === 'as85') patterns.push({ match: '[\\f\\x00].*$', name: scope('ignored') });
  if (dialect.delimitedText) {
    const directive = `${start}((?i:${wordsPattern([dialect.delimitedText])}))${end}[ \\t]*`;
    patterns.push(
      {
        match: `${directive}(([^ \\t\\n])(.*?)(\\3))`,
        captures: {
          1: { name: scope('directive') },
          2: { name: scope('string') },
          3: { name: scope('stringQuote', 'begin') },
          5: { name: scope('stringQuote', 'end') },
        },
      },
      { match: `${directive}([^ \\t\\n].*)$`, captures: { 1: { name: scope('directive') }, 2: { name: scope('unclosed') } } },
      // With no text at all, the directive itself is the fault.
      { match: `${directive}$`, captures: { 1: { name: scope('missingText') } } },
    );
  }
  patterns.push({
    match: `(${name})[ \\t]*(${dialect.labelColons})`,
    captures: { 1: { name: scope('label') }, 2: { name: scope('labelColon') } },
  });
  if (dialect.locationAssignment) {
    patterns.push({
      begin: `(${dialect.locationAssignment})[ \\t]*(=)`,
      beginCaptures: { 1: { name: scope('locationCounter') }, 2: { name: scope('assignment') } },
      end: statementEnd,
      patterns: [operand],
    });
  }
  // Where a name that a statement defines may stand: anywhere, or in
  // column 1 alone where a name there is a label whatever follows it.
  const columnOne = dialect.labelsInColumnOne ? '^' : '';
  if (dialect.assignment) {
    patterns.push({
      begin: `${columnOne}(${name})[ \\t]*(=)`,
      beginCaptures: { 1: { name: scope('definedName') }, 2: { name: scope('assignment') } },
      end: statementEnd,
      patterns: [operand],
    });
  }
  for (const { class: definedClass, words, columnOne: inColumnOne } of dialect.definingWords ?? []) {
    patterns.push({
      begin: `${inColumnOne ? '^' : ''}(${name})[ \\t]+((?i:${wordsPattern(words)}))${end}`,
      beginCaptures: {
        1: { name: scope(definedClass) },
        2: { name: scope(definedClass === 'macroName' ? 'macroWord' : 'directive') },
      },
      end: statementEnd,
      patterns: [operand],
    });
  }
  if (dialect.labelsInColumnOne) {
    patterns.push({ match: `^(${name})${end}`, captures: { 1: { name: scope('label') } } });
  }
  if (dialect.labelsWithoutColon) {
    const keywords = `(?i:${wordsPattern(dialect.statements.flatMap((entry) => entry.words))})${end}`;
    patterns.push(
      { match: `(?!${keywords})(${name})(?=[ \\t]+${keywords})`, captures: { 1: { name: scope('label') } } },
      { match: `^(?!${keywords})(${name})(?=[ \\t]*(?:${dialect.comment}|$))`, captures: { 1: { name: scope('label') } } },
    );
  }
  patterns.push(...dialect.statements.map(statement));
  // Whatever else opens a statement: a list of bytes in as85, a macro's
  // call in the Intel style.
  patterns.push({
    begin: `(?=[^ \\t\\r\\n${dialect.comment}])`,
    end: statementEnd,
    name: scope(dialect.otherStatement),
    patterns: [operand],
  });

  return {
    name: dialect.name,
    scopeName: dialect.scopeName,
    comment: 'Generated by editors/vscode/grammar/build.mjs from the project\'s tables and grammar/rules.mjs',
    patterns,
    repository: {
      operand: { patterns: dialect.tokens.map(([tokenClass, match]) => ({ match, name: scope(tokenClass) })) },
    },
  };
}

function main(outputFolder) {
  mkdirSync(outputFolder, { recursive: true });
  for (const dialect of dialects()) {
    writeFileSync(`${outputFolder}/${dialect.name}.tmLanguage.json`, `${JSON.stringify(textMateGrammar(dialect), null, 2)}\n`);
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  if (process.argv.length !== 3) {
    console.error('usage: node grammar/build.mjs OUTPUT_FOLDER');
    process.exit(2);
  }
  main(process.argv[2]);
}
