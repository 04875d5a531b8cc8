// The grammars of build.mjs run by plain JavaScript regular expressions, for
// an editor without a TextMate engine (the playground's): a line's tokens
// with the scopes VS Code gives them, and a tokenizer in the shape of
// CodeMirror's StreamLanguage. No imports: it runs in a page as it is.
//
// It reads the part of the TextMate format those grammars use: match,
// begin/end with a name, captures (nested), patterns and an include of the
// repository. Oniguruma's (?i:...) groups, which older JavaScript engines
// lack, are spelled out with both cases of each letter.

// (?i:...) without the modifier: each letter outside a class becomes [xX],
// each letter inside one is joined by its other case.
export function withoutCaseGroups(source) {
  let out = '';
  const open = []; // for each open parenthesis, whether it is a (?i: group
  let inClass = false;
  const caseBlind = () => open.includes(true);
  for (let i = 0; i < source.length; ++i) {
    const c = source[i];
    if (c === '\\') {
      out += c + source[++i];
    } else if (inClass) {
      if (c === ']') inClass = false;
      out += /[A-Za-z]/.test(c) && caseBlind() ? c.toLowerCase() + c.toUpperCase() : c;
    } else if (c === '[') {
      inClass = true;
      out += c;
    } else if (source.startsWith('(?i:', i)) {
      open.push(true);
      out += '(?:';
      i += 3;
    } else if (c === '(') {
      open.push(false);
      out += c;
    } else if (c === ')') {
      open.pop();
      out += c;
    } else {
      out += /[A-Za-z]/.test(c) && caseBlind() ? `[${c.toLowerCase()}${c.toUpperCase()}]` : c;
    }
  }
  return out;
}

function compile(source) {
  return new RegExp(withoutCaseGroups(source), 'dg');
}

// The rules of a grammar with their expressions compiled once.
function prepare(grammar) {
  const prepared = new Map();
  const rule = (raw) => {
    if (raw.include) return rule(grammar.repository[raw.include.slice(1)]);
    if (prepared.has(raw)) return prepared.get(raw);
    const compiled = { raw, name: raw.name };
    prepared.set(raw, compiled);
    if (raw.match) compiled.match = compile(raw.match);
    if (raw.begin) {
      compiled.begin = compile(raw.begin);
      compiled.end = compile(raw.end);
    }
    compiled.patterns = (raw.patterns ?? []).flatMap((p) => {
      const r = rule(p);
      // An include of a list of patterns stands for the list.
      return r.match || r.begin ? [r] : r.patterns;
    });
    return compiled;
  };
  return rule({ patterns: grammar.patterns });
}

function matchAt(regex, line, position) {
  regex.lastIndex = position;
  return regex.exec(line);
}

// The pieces of a match with the scopes of the captures around each, the
// outer capture first.
function capturedPieces(match, captures, scopes, into) {
  const groups = Object.entries(captures ?? {})
    .map(([index, capture]) => ({ span: match.indices[Number(index)], name: capture.name }))
    .filter((group) => group.span && group.name);
  const [start, end] = match.indices[0];
  const cuts = new Set([start, end]);
  for (const { span } of groups) cuts.add(span[0]).add(span[1]);
  const points = [...cuts].sort((a, b) => a - b);
  for (let i = 0; i + 1 < points.length; ++i) {
    const inside = groups.filter(({ span }) => span[0] <= points[i] && points[i + 1] <= span[1]);
    into.push({ start: points[i], end: points[i + 1], scopes: [...scopes, ...inside.map((group) => group.name)] });
  }
}

export function createTokenizer(grammar) {
  const root = prepare(grammar);
  const initial = [];

  // state: the begin/end rules open at the line's start, outermost first.
  function tokenizeLine(line, state = initial) {
    const stack = [...state];
    const tokens = [];
    const scopesOf = () => [grammar.scopeName, ...stack.filter((rule) => rule.name).map((rule) => rule.name)];
    let position = 0;
    let emptyPush = -1; // where a begin matched nothing: its end may not end it there at once
    for (;;) {
      const context = stack.at(-1) ?? root;
      // The earliest match wins; at one place the end comes before the patterns.
      let best;
      if (stack.length > 0 && emptyPush !== position) {
        const m = matchAt(context.end, line, position);
        if (m) best = { m, rule: context, isEnd: true };
      }
      for (const rule of context.patterns) {
        const m = matchAt(rule.match ?? rule.begin, line, position);
        if (m && (!best || m.index < best.m.index)) best = { m, rule };
      }
      if (!best) {
        if (position < line.length) tokens.push({ start: position, end: line.length, scopes: scopesOf() });
        return { tokens: merged(tokens), state: stack };
      }
      const { m, rule, isEnd } = best;
      if (m.index > position) tokens.push({ start: position, end: m.index, scopes: scopesOf() });
      const after = m.index + m[0].length;
      if (isEnd) {
        capturedPieces(m, rule.raw.endCaptures, scopesOf(), tokens);
        stack.pop();
      } else if (rule.match) {
        capturedPieces(m, rule.raw.captures, rule.name ? [...scopesOf(), rule.name] : scopesOf(), tokens);
      } else {
        stack.push(rule);
        capturedPieces(m, rule.raw.beginCaptures, scopesOf(), tokens);
        emptyPush = m[0].length === 0 ? after : -1;
      }
      if (after === line.length && (isEnd || stack.length === 0)) return { tokens: merged(tokens), state: stack };
      if (after === position && rule.match) {
        // A match of nothing that opens nothing: step over one character.
        tokens.push({ start: position, end: position + 1, scopes: scopesOf() });
        position += 1;
      } else {
        position = after;
      }
      if (position > line.length) return { tokens: merged(tokens), state: stack };
    }
  }
  return { tokenizeLine, initial };
}

// Neighbours with the same scopes are one token; empty ones none.
function merged(tokens) {
  const out = [];
  for (const token of tokens) {
    if (token.end <= token.start) continue;
    const last = out.at(-1);
    if (last && last.end === token.start && last.scopes.join(' ') === token.scopes.join(' ')) last.end = token.end;
    else out.push({ ...token });
  }
  return out;
}

// The name of CodeMirror's highlighting tag for a token's scopes (the
// innermost that has one), for StreamLanguage; null for plain text.
const TagsByScope = [
  ['comment', 'comment'],
  ['invalid', 'invalid'],
  ['entity.name.function.label', 'labelName'],
  ['entity.name.function.macro', 'macroName'],
  ['entity.name.constant', 'labelName'],
  ['keyword.mnemonic', 'keyword'],
  ['keyword.other.directive', 'processingInstruction'],
  ['keyword.control', 'controlKeyword'],
  ['keyword.operator.word', 'operatorKeyword'],
  ['keyword.operator', 'operator'],
  ['support.function', 'operatorKeyword'],
  ['variable.language.location-counter', 'self'],
  ['variable.language', 'atom'],
  ['variable.other', 'variableName'],
  ['constant.numeric', 'number'],
  ['constant.language', 'atom'],
  ['string', 'string'],
  ['punctuation.definition.string', 'string'],
  ['punctuation', 'punctuation'],
];

export function codeMirrorStyle(scopes) {
  for (let i = scopes.length - 1; i >= 0; --i) {
    const found = TagsByScope.find(([prefix]) => scopes[i].startsWith(prefix));
    if (found) return found[1];
  }
  return null;
}

// A tokenizer for CodeMirror's StreamLanguage.define: each line is
// tokenised whole at its start, and each call hands out the next token with
// the style style(scopes) gives it.
export function streamTokenizer(grammar, style = codeMirrorStyle) {
  const { tokenizeLine, initial } = createTokenizer(grammar);
  return {
    name: grammar.name,
    startState: () => ({ stack: initial, line: null }),
    copyState: (state) => ({ stack: state.stack, line: state.line }),
    token(stream, state) {
      if (stream.sol() || !state.line) {
        state.line = tokenizeLine(stream.string, state.stack);
        state.stack = state.line.state;
      }
      const token = state.line.tokens.find((t) => t.start <= stream.pos && stream.pos < t.end);
      if (!token) {
        stream.skipToEnd();
        return null;
      }
      stream.pos = token.end;
      return style(token.scopes);
    },
  };
}
