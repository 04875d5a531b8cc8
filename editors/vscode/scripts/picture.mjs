// Draws the README's picture of the highlighting. VS Code cannot run on the
// machines this project is built on, so the picture is not a window of it:
// the source is tokenised by vscode-textmate and Oniguruma, the engine VS
// Code itself uses, with the grammar the build wrote, and each token is
// coloured by the theme below through the engine's own theme matching;
// headless Chromium draws the page.
// Usage: node scripts/picture.mjs SOURCE FIRST_LINE LAST_LINE OUTPUT.png
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { loadGrammar, setTheme, textmate } from '../grammar/textmate.mjs';

// Colours of a dark theme, picked for this picture.
const theme = {
  name: 'picture',
  settings: [
    { settings: { foreground: '#D4D4D4', background: '#1E1E1E' } },
    { scope: 'comment', settings: { foreground: '#6A9955' } },
    { scope: 'keyword.mnemonic', settings: { foreground: '#569CD6' } },
    { scope: 'keyword.other.directive', settings: { foreground: '#C586C0' } },
    { scope: 'keyword.control.macro', settings: { foreground: '#C586C0' } },
    { scope: ['keyword.operator', 'punctuation'], settings: { foreground: '#D4D4D4' } },
    { scope: 'keyword.operator.word', settings: { foreground: '#569CD6' } },
    { scope: ['entity.name.function', 'support.function'], settings: { foreground: '#DCDCAA' } },
    { scope: 'entity.name.constant', settings: { foreground: '#4FC1FF' } },
    { scope: 'variable.language', settings: { foreground: '#9CDCFE' } },
    { scope: 'variable.other', settings: { foreground: '#D7BA7D' } },
    { scope: 'constant.numeric', settings: { foreground: '#B5CEA8' } },
    { scope: 'string', settings: { foreground: '#CE9178' } },
    { scope: 'invalid', settings: { foreground: '#F44747' } },
  ],
};

const [source, first, last, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node scripts/picture.mjs SOURCE FIRST_LINE LAST_LINE OUTPUT.png');
  process.exit(2);
}
const colours = await setTheme(theme);
const grammar = await loadGrammar('source.as85');
const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
const lines = readFileSync(source, 'utf8').split('\n');
let state = textmate.INITIAL;
const rows = [];
lines.forEach((line, index) => {
  const { tokens, ruleStack } = grammar.tokenizeLine2(line, state);
  state = ruleStack;
  if (index + 1 < Number(first) || index + 1 > Number(last)) return;
  let html = '';
  for (let i = 0; i < tokens.length; i += 2) {
    const end = i + 2 < tokens.length ? tokens[i + 2] : line.length;
    // The foreground's index in the colour map: bits 15 to 23 of the metadata.
    const foreground = colours[(tokens[i + 1] >>> 15) & 0x1ff];
    html += `<span style="color:${foreground}">${escape(line.slice(tokens[i], end))}</span>`;
  }
  rows.push(`<span class="n">${index + 1}</span>${html}`);
});
const page = `<!doctype html><meta charset="utf-8"><style>
body { margin: 0; background: ${colours[2]}; }
pre { margin: 0; padding: 10px 16px; font: 14px/20px 'DejaVu Sans Mono', monospace; color: ${colours[1]}; tab-size: 8; }
.n { display: inline-block; width: 2.5em; margin-right: 1.5em; text-align: right; color: #858585; }
</style><pre>${rows.join('\n')}</pre>`;
const folder = mkdtempSync(`${tmpdir()}/as85-picture-`);
writeFileSync(`${folder}/page.html`, page);
const height = rows.length * 20 + 20;
execFileSync('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--hide-scrollbars', `--window-size=820,${height}`,
  `--screenshot=${output}`, `file://${folder}/page.html`], { stdio: 'ignore' });
console.log(`${output}: lines ${first} to ${last} of ${source}`);
