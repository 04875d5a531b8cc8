// The grammars as VS Code runs them: vscode-textmate over the Oniguruma
// engine compiled to WebAssembly, both installed with the extension's build.
// The grammars are read from the folder the build writes (AS85_GRAMMARS, or
// editors/vscode/dist/syntaxes). For the tests and the README's picture.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

export const extensionFolder = fileURLToPath(new URL('../', import.meta.url));
export const projectRoot = fileURLToPath(new URL('../../../', import.meta.url));
const require = createRequire(`${extensionFolder}package.json`);
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

export const grammarFolder = process.env.AS85_GRAMMARS ?? `${extensionFolder}dist/syntaxes`;

let registry;

async function theRegistry() {
  if (registry) return registry;
  const wasm = readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      const file = { 'source.as85': 'as85', 'source.as85-intel': 'as85-intel', 'source.as85-as': 'as85-as' }[scopeName];
      if (!file) return null;
      const path = `${grammarFolder}/${file}.tmLanguage.json`;
      return textmate.parseRawGrammar(readFileSync(path, 'utf8'), path);
    },
  });
  return registry;
}

// A theme (vscode-textmate's raw theme: scopes and colours) for the
// colour-encoded tokens of tokenizeLine2.
export async function setTheme(theme) {
  (await theRegistry()).setTheme(theme);
  return registry.getColorMap();
}

export async function loadGrammar(scopeName) {
  const grammar = await (await theRegistry()).loadGrammar(scopeName);
  if (!grammar) throw new Error(`no grammar for ${scopeName} in ${grammarFolder}`);
  return grammar;
}

// The tokens of a text, line by line, as VS Code makes them: for each line
// a list of { text, scopes } (scopes innermost last), the state carried
// from line to line.
export function tokenizeText(grammar, text) {
  let state = textmate.INITIAL;
  return text.split(/\r?\n/).map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((token) => ({
      text: line.slice(token.startIndex, token.endIndex),
      start: token.startIndex,
      scopes: token.scopes,
    }));
  });
}

export { textmate };
