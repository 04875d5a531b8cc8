// The .vsix the build packaged (AS85_VSIX): its manifest names the
// language server, the debug adapter and the grammars, every file the
// manifest points at is in the archive, and the bundled extension, loaded
// with a stand-in for the editor's API, starts as85lsp (speaking the
// protocol to a stand-in server on its standard input and output) and
// as85sim --dap, completes a launch as the manifest describes it, and runs
// the assembler.
import assert from 'node:assert/strict';
import childProcess from 'node:child_process';
import { EventEmitter } from 'node:events';
import { existsSync, mkdtempSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PassThrough } from 'node:stream';
import { before, test } from 'node:test';
import { extensionFolder, projectRoot } from '../../editors/vscode/grammar/textmate.mjs';

const require = createRequire(`${extensionFolder}package.json`);
const yauzl = require('yauzl');

// name -> contents of every file in the archive.
function readArchive(path) {
  return new Promise((resolve, reject) => {
    const files = new Map();
    yauzl.open(path, { lazyEntries: true }, (error, zip) => {
      if (error) return reject(error);
      zip.on('entry', (entry) => {
        zip.openReadStream(entry, (streamError, stream) => {
          if (streamError) return reject(streamError);
          const chunks = [];
          stream.on('data', (chunk) => chunks.push(chunk));
          stream.on('end', () => {
            files.set(entry.fileName, Buffer.concat(chunks));
            zip.readEntry();
          });
        });
      });
      zip.on('end', () => resolve(files));
      zip.on('error', reject);
      zip.readEntry();
    });
  });
}

let files;
let manifest;
const inArchive = (path) => `extension/${path.replace(/^\.\//, '')}`;

before(async () => {
  assert.ok(process.env.AS85_VSIX, 'AS85_VSIX names the .vsix to check (scripts/vscode-test.sh sets it)');
  files = await readArchive(process.env.AS85_VSIX);
  manifest = JSON.parse(files.get('extension/package.json'));
});

test('the manifest names the languages and their grammars, and the archive holds them', () => {
  const { languages, grammars, snippets } = manifest.contributes;
  assert.deepEqual(languages.map((language) => language.id), ['as85', 'as85-intel']);
  assert.deepEqual(grammars.map((grammar) => [grammar.language, grammar.scopeName]), [
    ['as85', 'source.as85'],
    ['as85-intel', 'source.as85-intel'],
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
  assert.deepEqual(launch.required, ['program']);
  assert.deepEqual(Object.keys(launch.properties).sort(), ['cpu', 'maxCycles', 'program', 'stopOnEntry']);
  assert.deepEqual(launch.properties.cpu.enum, ['8085', '8080']);
  assert.deepEqual(manifest.contributes.breakpoints, [{ language: 'as85' }, { language: 'as85-intel' }]);
});

test('the settings name the programs and the processor', () => {
  const properties = manifest.contributes.configuration.properties;
  assert.equal(properties['as85.server.path'].default, 'as85lsp');
  assert.equal(properties['as85.simulator.path'].default, 'as85sim');
  assert.equal(properties['as85.assembler.path'].default, 'as85');
  assert.deepEqual(properties['as85.cpu'].enum, ['8085', '8080']);
  assert.deepEqual(properties['as85.dialect'].enum, ['auto', 'as85', 'intel', 'cpm', 'm80']);
});

// The editor's API as far as the extension and its language client reach
// it: what the extension registers is kept, the rest answers with inert
// stand-ins.
function standInEditor(settings, activeFile, documents = []) {
  const seen = { factories: {}, providers: {}, commands: {}, warnings: [], errors: [], notes: [], tasks: [], saved: 0 };
  seen.diagnostics = new Map();
  seen.changeListeners = [];
  const inert = new Proxy(function () {}, {
    get: (target, key) => (key === 'then' ? undefined : key === Symbol.toPrimitive ? () => '' : inert),
    apply: () => inert,
    construct: () => inert,
  });
  class Disposable {
    constructor(dispose) {
      this.dispose = dispose ?? (() => {});
    }
    static from() {
      return new Disposable();
    }
  }
  const disposable = () => new Disposable();
  const orInert = (target) => new Proxy(target, { get: (t, key) => (key in t ? t[key] : inert) });
  const uri = (text) => ({ scheme: text.split(':')[0], fsPath: text.replace(/^file:\/\//, ''), toString: () => text });
  class Position {
    constructor(line, character) {
      Object.assign(this, { line, character });
    }
  }
  class Range {
    constructor(a, b, c, d) {
      Object.assign(this, typeof a === 'number' ? { start: new Position(a, b), end: new Position(c, d) } : { start: a, end: b });
    }
  }
  // A document matches a selector by its language and scheme.
  const matches = (selector, document) =>
    [selector].flat().some((filter) => typeof filter === 'string'
      ? filter === document.languageId
      : (!filter.language || filter.language === document.languageId) && (!filter.scheme || filter.scheme === document.uri.scheme));
  const api = {
    version: '1.90.0',
    Disposable,
    Uri: orInert({ parse: uri, file: (path) => uri(`file://${path}`) }),
    Position,
    Range,
    Diagnostic: class {
      constructor(range, message, severity) {
        Object.assign(this, { range, message, severity });
      }
    },
    DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
    EventEmitter: class {
      listeners = [];
      event = (listener, thisArg) => (this.listeners.push(listener.bind(thisArg)), disposable());
      fire(event) {
        for (const listener of this.listeners) listener(event);
      }
      dispose() {}
    },
    CancellationTokenSource: class {
      token = { isCancellationRequested: false, onCancellationRequested: disposable };
      cancel() {
        this.token.isCancellationRequested = true;
      }
      dispose() {}
    },
    languages: orInert({
      match: (selector, document) => (matches(selector, document) ? 10 : 0),
      createDiagnosticCollection: () =>
        orInert({
          set: (target, diagnostics) => seen.diagnostics.set(target.toString(), diagnostics),
          delete: (target) => seen.diagnostics.delete(target.toString()),
          clear: () => seen.diagnostics.clear(),
          dispose: () => {},
        }),
    }),
    DebugAdapterExecutable: class {
      constructor(command, args) {
        Object.assign(this, { command, args });
      }
    },
    Task: class {
      constructor(definition, scope, name, source, execution) {
        Object.assign(this, { definition, name, source, execution });
      }
    },
    ProcessExecution: class {
      constructor(process, args, options) {
        Object.assign(this, { process, args, options });
      }
    },
    TaskScope: { Workspace: 2 },
    tasks: { executeTask: async (task) => seen.tasks.push(task) },
    workspace: new Proxy(
      {
        // getConfiguration().get('as85') is every as85 setting, nested.
        getConfiguration: (section) => ({
          get: (key) => {
            if (section) return settings[`${section}.${key}`];
            const nested = {};
            for (const [name, value] of Object.entries(settings)) {
              const path = name.split('.');
              if (path[0] !== key) continue;
              let place = nested;
              for (const part of path.slice(1, -1)) place = place[part] ??= {};
              place[path.at(-1)] = value;
            }
            return nested;
          },
        }),
        onDidChangeConfiguration: disposable,
        onDidChangeTextDocument: (listener, thisArg) => (seen.changeListeners.push(listener.bind(thisArg)), disposable()),
        textDocuments: documents,
      },
      { get: (target, key) => (key in target ? target[key] : inert) },
    ),
    window: new Proxy(
      {
        activeTextEditor: activeFile && {
          document: { languageId: 'as85', uri: { scheme: 'file', fsPath: activeFile }, save: async () => ++seen.saved },
        },
        showWarningMessage: (message) => seen.warnings.push(message),
        showErrorMessage: (message) => seen.errors.push(message),
        showInformationMessage: (message) => seen.notes.push(message),
      },
      { get: (target, key) => (key in target ? target[key] : inert) },
    ),
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => ((seen.factories[type] = factory), disposable()),
      registerDebugConfigurationProvider: (type, provider) => ((seen.providers[type] = provider), disposable()),
    },
    commands: new Proxy(
      { registerCommand: (name, run) => ((seen.commands[name] = run), disposable()) },
      { get: (target, key) => (key in target ? target[key] : inert) },
    ),
  };
  return { api: new Proxy(api, { get: (target, key) => (key in target ? target[key] : inert) }), seen };
}

// The base protocol the language server and the debug adapter both speak:
// messages of JSON, each after a Content-Length header.
function writeMessage(stream, message) {
  const body = Buffer.from(JSON.stringify(message));
  stream.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
}

function readMessages(stream, onMessage) {
  let received = Buffer.alloc(0);
  stream.on('data', (chunk) => {
    received = Buffer.concat([received, chunk]);
    for (;;) {
      const headerEnd = received.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(received.subarray(0, headerEnd).toString())[1]);
      if (received.length < headerEnd + 4 + length) return;
      const message = JSON.parse(received.subarray(headerEnd + 4, headerEnd + 4 + length).toString());
      received = received.subarray(headerEnd + 4 + length);
      onMessage(message);
    }
  });
}

// A language server on the other end of a spawned process's standard input
// and output: it answers initialize and shutdown, and keeps every message.
function standInServer(messages) {
  const server = Object.assign(new EventEmitter(), {
    stdin: new PassThrough(),
    stdout: new PassThrough(),
    stderr: new PassThrough(),
    pid: 4242,
    kill: () => true,
  });
  const answer = (id, result) => writeMessage(server.stdout, { jsonrpc: '2.0', id, result });
  readMessages(server.stdin, (message) => {
    messages.push(message);
    if (message.method === 'initialize') answer(message.id, { capabilities: {} });
    if (message.method === 'shutdown') answer(message.id, null);
  });
  return server;
}

// Loads the bundle from the archive with the stand-in as 'vscode', and
// records what it asks child_process to spawn: each spawn fails, as a
// missing program would, unless a server stands in or 'the program' is
// asked for.
async function activateBundle(settings, activeFile, server, documents) {
  const folder = mkdtempSync(join(tmpdir(), 'as85-vsix-'));
  const bundle = join(folder, 'extension.js');
  writeFileSync(bundle, files.get(inArchive(manifest.main)));
  const { api, seen } = standInEditor(settings, activeFile, documents);
  seen.spawned = [];
  seen.fromServer = [];
  const Module = require('node:module');
  const load = Module._load;
  const spawn = childProcess.spawn;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? api : load.call(this, request, ...rest);
  };
  childProcess.spawn = (command, args, ...options) => {
    seen.spawned.push([command, ...args]);
    if (server === 'the program') {
      const program = spawn(command, args, ...options);
      readMessages(program.stdout, (message) => seen.fromServer.push(message));
      return program;
    }
    if (server) return server;
    throw Object.assign(new Error(`spawn ${command} ENOENT`), { code: 'ENOENT' });
  };
  let extension;
  try {
    extension = createRequire(bundle)(bundle);
    await extension.activate({ subscriptions: [], extensionPath: folder, asAbsolutePath: (p) => join(folder, p) });
  } finally {
    Module._load = load;
  }
  return { seen, extension, restore: () => (childProcess.spawn = spawn) };
}

test('the bundled extension starts as85lsp, or the program its setting names, and says so when it cannot', async () => {
  for (const [settings, command] of [
    [{}, 'as85lsp'],
    [{ 'as85.server.path': '/opt/as85/bin/as85lsp' }, '/opt/as85/bin/as85lsp'],
  ]) {
    const { seen, restore } = await activateBundle(settings);
    restore();
    assert.deepEqual(seen.spawned, [[command]]);
    assert.equal(seen.warnings.length, 1);
    assert.match(seen.warnings[0], new RegExp(`"${command}" did not start`));
  }
});

test('the language client tells as85lsp the dialect and the processor, at the start and as settings', async () => {
  const messages = [];
  const settings = { 'as85.dialect': 'intel', 'as85.cpu': '8080' };
  const { seen, extension, restore } = await activateBundle(settings, undefined, standInServer(messages));
  restore();
  assert.deepEqual(seen.spawned, [['as85lsp']]);
  assert.deepEqual(seen.warnings, []);
  const initialize = messages.find((message) => message.method === 'initialize');
  assert.deepEqual(initialize.params.initializationOptions, { dialect: 'intel', cpu: '8080' });
  for (let wait = 0; wait < 100 && !messages.some((m) => m.method === 'workspace/didChangeConfiguration'); ++wait) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const change = messages.find((message) => message.method === 'workspace/didChangeConfiguration');
  assert.deepEqual(change?.params.settings, { as85: { dialect: 'intel', cpu: '8080' } });
  await extension.deactivate();
  assert.deepEqual(messages.map((message) => message.method).filter((m) => ['shutdown', 'exit'].includes(m)), ['shutdown', 'exit']);
});

test('the debugger starts as85sim --dap and completes a launch from the settings and the open file', async () => {
  const source = '/home/student/blink.asm';
  const { seen, restore } = await activateBundle({ 'as85.simulator.path': '/usr/local/bin/as85sim', 'as85.cpu': '8080' }, source);
  restore();
  const adapter = seen.factories.as85.createDebugAdapterDescriptor({});
  assert.deepEqual([adapter.command, adapter.args], ['/usr/local/bin/as85sim', ['--dap']]);

  const resolve = (launch) => seen.providers.as85.resolveDebugConfiguration(undefined, launch);
  // [launch as written, what the adapter is given]
  const cases = [
    // F5 without a launch.json: the open file, on the settings' processor.
    [{}, { type: 'as85', request: 'launch', name: 'Run in the simulator', program: source, stopOnEntry: true, cpu: '8080' }],
    [{ type: 'as85', request: 'launch', name: 'x', program: 'prog.LST', cpu: '8085' },
      { type: 'as85', request: 'launch', name: 'x', program: 'prog.LST', cpu: '8085' }],
    [{ type: 'as85', request: 'launch', name: 'x', cpu: 8085 }, { type: 'as85', request: 'launch', name: 'x', program: source, cpu: '8085' }],
  ];
  for (const [launch, expected] of cases) assert.deepEqual(resolve(launch), expected, JSON.stringify(launch));
  assert.equal(resolve({ type: 'as85', request: 'launch', name: 'x', cpu: 'Z80' }), undefined);
  assert.match(seen.errors.at(-1), /^as85: "cpu" is Z80/);
});

test('a launch with nothing to run is refused with a message', async () => {
  const { seen, restore } = await activateBundle({});
  restore();
  assert.equal(seen.providers.as85.resolveDebugConfiguration(undefined, {}), undefined);
  assert.equal(seen.providers.as85.resolveDebugConfiguration(undefined, { type: 'as85', request: 'launch', name: 'x' }), undefined);
  // (The language client says on its own that as85lsp did not start.)
  assert.equal(seen.errors.filter((message) => message.startsWith('as85: ')).length, 2);
});

test('Assemble the file saves the source and runs the assembler the settings name beside it', async () => {
  const { seen, restore } = await activateBundle({ 'as85.assembler.path': '/opt/as85/bin/as85' }, '/home/student/blink.asm');
  restore();
  await seen.commands['as85.assemble']();
  assert.equal(seen.saved, 1);
  assert.deepEqual(seen.tasks.map((task) => ({ ...task.execution })), [
    { process: '/opt/as85/bin/as85', args: ['blink.asm'], options: { cwd: '/home/student' } },
  ]);

  const withoutSource = await activateBundle({});
  withoutSource.restore();
  await withoutSource.seen.commands['as85.assemble']();
  assert.deepEqual(withoutSource.seen.tasks, []);
  assert.match(withoutSource.seen.notes[0], /open an as85 source/);
});

async function until(what, condition) {
  for (let wait = 0; wait < 250; ++wait) {
    if (condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`no ${what} within 5 seconds`);
}

// The whole road with the real server: an error letter of the listing shows
// on its line, and a change that mends the line takes it away.
const server = process.env.AS85_BIN && join(process.env.AS85_BIN, 'as85lsp');
test('with as85lsp, an error shows on its source line and goes when the line is mended', { skip: !(server && existsSync(server)) && 'no as85lsp in AS85_BIN' }, async () => {
  const lines = ['START:  MVI A,5', '        MVI B,100H', '        HLT', '        .END START'];
  const document = {
    uri: { scheme: 'file', fsPath: '/home/student/blink.asm', toString: () => 'file:///home/student/blink.asm' },
    fileName: '/home/student/blink.asm',
    languageId: 'as85',
    version: 1,
    isClosed: false,
    text: lines.join('\n'),
    getText() {
      return this.text;
    },
  };
  const { seen, extension, restore } = await activateBundle({ 'as85.server.path': server }, undefined, 'the program', [document]);
  restore();
  try {
    assert.deepEqual(seen.warnings, []);
    // Each semantic token type the server sends has its colours in the manifest.
    const { legend } = seen.fromServer.find((message) => message.id === 0).result.capabilities.semanticTokensProvider;
    const mapped = manifest.contributes.semanticTokenScopes.find((entry) => entry.language === 'as85').scopes;
    assert.deepEqual(legend.tokenTypes.filter((type) => !mapped[type]), []);
    const shown = () => seen.diagnostics.get('file:///home/student/blink.asm');
    await until('diagnostics', () => shown()?.length > 0);
    // MVI B,100H: an 8-bit operand above 0FFH draws V, on the second line.
    assert.deepEqual(shown().map((d) => d.range.start.line), [1]);
    assert.match(shown()[0].message, /\bV\b/);

    lines[1] = '        MVI B,10H';
    document.text = lines.join('\n');
    document.version = 2;
    const whole = { start: { line: 0, character: 0 }, end: { line: 3, character: 18 } };
    for (const listener of seen.changeListeners) {
      listener({ document, contentChanges: [{ range: whole, rangeOffset: 0, rangeLength: 60, text: document.text }], reason: undefined });
    }
    await until('the diagnostics cleared', () => shown()?.length === 0);
  } finally {
    await extension.deactivate();
  }
});

// The debugger's road with the real adapter: the launch the extension
// completes for the open file is one as85sim --dap takes, and it stops on
// the program's first instruction, the line of START in examples/multiply.asm.
const simulator = process.env.AS85_BIN && join(process.env.AS85_BIN, 'as85sim');
const speaksDap = simulator && existsSync(simulator) && childProcess.spawnSync(simulator, ['--help'], { encoding: 'utf8' }).stdout.includes('--dap');
test('with as85sim --dap, the launch completed for the open file stops on its entry line', { skip: !speaksDap && 'no as85sim --dap in AS85_BIN' }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'as85-dap-'));
  const source = join(folder, 'multiply.asm');
  const text = readFileSync(join(projectRoot, 'examples/multiply.asm'), 'latin1');
  writeFileSync(source, text);
  const entryLine = text.split('\n').findIndex((line) => line.startsWith('START:')) + 1;

  const { seen, restore } = await activateBundle({ 'as85.simulator.path': simulator, 'as85.cpu': '8080' }, source);
  restore();
  const launch = seen.providers.as85.resolveDebugConfiguration(undefined, {});
  const adapter = seen.factories.as85.createDebugAdapterDescriptor({ configuration: launch });
  const process_ = childProcess.spawn(adapter.command, adapter.args, { stdio: 'pipe' });
  const pending = new Map();
  const events = [];
  readMessages(process_.stdout, (message) => {
    if (message.type === 'response') pending.get(message.request_seq)?.(message);
    else if (message.type === 'event') events.push(message);
  });
  let seq = 0;
  const request = (command, args) =>
    new Promise((resolve) => {
      pending.set(++seq, resolve);
      writeMessage(process_.stdin, { seq, type: 'request', command, arguments: args });
    });
  const event = (name) => until(`the ${name} event`, () => events.some((e) => e.event === name));
  try {
    const initialized = await request('initialize', { adapterID: 'as85', linesStartAt1: true, columnsStartAt1: true, pathFormat: 'path' });
    assert.ok(initialized.success, JSON.stringify(initialized));
    const launched = await request('launch', launch);
    assert.ok(launched.success, JSON.stringify(launched));
    await event('initialized');
    assert.ok((await request('configurationDone', {})).success);
    await event('stopped');
    assert.equal(events.find((e) => e.event === 'stopped').body.reason, 'entry');
    const trace = await request('stackTrace', { threadId: events.find((e) => e.event === 'stopped').body.threadId });
    const [top] = trace.body.stackFrames;
    assert.equal(top.line, entryLine);
    assert.equal(realpathSync(top.source.path), realpathSync(source));
    await request('disconnect', {});
  } finally {
    process_.kill();
  }
});
