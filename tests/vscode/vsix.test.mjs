// The .vsix the build packaged: its manifest names the language server,
// the debug adapter and the grammars, and every file the manifest points
// at is in the archive.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { files, inArchive, manifest } from './stand-in.mjs';

test('the manifest names the languages and their grammars, and the archive holds them', () => {
  const { languages, grammars, snippets } = manifest.contributes;
  assert.deepEqual(languages.map((language) => language.id), ['as85', 'as85-intel', 'as85-as']);
  assert.deepEqual(grammars.map((grammar) => [grammar.language, grammar.scopeName]), [
    ['as85', 'source.as85'],
    ['as85-intel', 'source.as85-intel'],
    ['as85-as', 'source.as85-as'],
  ]);
  for (const grammar of grammars) {
    const packaged = files.get(inArchive(grammar.path));
    assert.ok(packaged, `${grammar.path} is in the archive`);
    assert.equal(JSON.parse(packaged).scopeName, grammar.scopeName);
  }
  for (const language of languages) {
    const configuration = JSON.parse(files.get(inArchive(language.configuration)));
    assert.equal(configuration.comments.lineComment, ';');
  }
  for (const snippet of snippets) assert.ok(files.has(inArchive(snippet.path)), snippet.path);
  assert.ok(files.has(inArchive(manifest.main)), manifest.main);
  assert.ok(files.has('extension/images/highlighting.png'), "the README's picture");
  assert.ok(![...files.keys()].some((name) => name.includes('node_modules/')), 'the language client is bundled, not shipped');
});

// The server's semantic tokens take the colours of the grammar's own scopes.
test("the semantic token types are coloured as the grammar's scopes", () => {
  for (const { language, scopes } of manifest.contributes.semanticTokenScopes) {
    const grammar = manifest.contributes.grammars.find((g) => g.language === language);
    const produced = [...files.get(inArchive(grammar.path)).toString().matchAll(/"name": "([^"]+)"/g)].map((m) => m[1]);
    for (const [type, [scope]] of Object.entries(scopes)) {
      assert.ok(produced.some((name) => `${name}.`.startsWith(scope.replace(new RegExp(`\\.${language}$`), '.'))),
        `${language}: ${type} as ${scope}, a scope the grammar gives no token`);
    }
  }
});

test('the manifest names the debug adapter as85sim --dap and its launch attributes', () => {
  const [debuggerEntry] = manifest.contributes.debuggers;
  assert.equal(debuggerEntry.type, 'as85');
  assert.equal(debuggerEntry.program, 'as85sim');
  assert.deepEqual(debuggerEntry.args, ['--dap']);
  const launch = debuggerEntry.configurationAttributes.launch;
  // A launch on a board may name no program: the board starts in its ROM.
  assert.equal(launch.required, undefined);
  assert.deepEqual(Object.keys(launch.properties).sort(),
    ['board', 'cpu', 'dialect', 'expect', 'idle', 'keys', 'maxCycles', 'program', 'rom', 'set', 'stopOnEntry']);
  assert.deepEqual(launch.properties.cpu.enum, ['8085', '8080']);
  // The adapter's dialects are the settings' (as85sim refuses any other).
  assert.deepEqual(launch.properties.dialect.enum, manifest.contributes.configuration.properties['as85.dialect'].enum);
  assert.deepEqual(manifest.contributes.breakpoints, [{ language: 'as85' }, { language: 'as85-intel' }]);
});

// A snippet that names an attribute the adapter does not take would make a
// launch the editor warns about.
test('each launch snippet names only the launch attributes of the manifest', () => {
  const [debuggerEntry] = manifest.contributes.debuggers;
  const known = new Set(['type', 'request', 'name', ...Object.keys(debuggerEntry.configurationAttributes.launch.properties)]);
  const bodies = [...debuggerEntry.initialConfigurations, ...debuggerEntry.configurationSnippets.map((snippet) => snippet.body)];
  for (const body of bodies) {
    for (const key of Object.keys(body)) assert.ok(known.has(key), `${body.name}: ${key}`);
  }
  assert.ok(bodies.some((body) => body.board), 'a snippet for a board launch');
});

test('the settings name the programs and the processor', () => {
  const properties = manifest.contributes.configuration.properties;
  assert.equal(properties['as85.server.path'].default, 'as85lsp');
  assert.equal(properties['as85.simulator.path'].default, 'as85sim');
  assert.equal(properties['as85.assembler.path'].default, 'as85');
  assert.deepEqual(properties['as85.cpu'].enum, ['8085', '8080']);
  assert.deepEqual(properties['as85.dialect'].enum, ['auto', 'as85', 'intel', 'cpm', 'm80', 'as']);
});
