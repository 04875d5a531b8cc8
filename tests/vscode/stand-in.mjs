// What the extension's tests stand on: the .vsix the build packaged
// (AS85_VSIX), read whole; a stand-in for the editor's API, as far as the
// extension and its language client reach it; a stand-in language server;
// the framed messages that the language server and the debug adapter both
// speak; and the bundle loaded from the archive with the stand-in as its
// 'vscode'.
import assert from 'node:assert/strict';
import childProcess from 'node:child_process';
import { EventEmitter } from 'node:events';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PassThrough } from 'node:stream';
import { extensionFolder } from '../../editors/vscode/grammar/textmate.mjs';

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

// The .vsix the build packaged: its files and its manifest.
assert.ok(process.env.AS85_VSIX, 'AS85_VSIX names the .vsix to check (scripts/vscode-test.sh sets it)');
export const files = await readArchive(process.env.AS85_VSIX);
export const manifest = JSON.parse(files.get('extension/package.json'));
export const inArchive = (path) => `extension/${path.replace(/^\.\//, '')}`;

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
export function writeMessage(stream, message) {
  const body = Buffer.from(JSON.stringify(message));
  stream.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
}

export function readMessages(stream, onMessage) {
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
export function standInServer(messages) {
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
export async function activateBundle(settings, activeFile, server, documents) {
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

export async function until(what, condition) {
  for (let wait = 0; wait < 250; ++wait) {
    if (condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`no ${what} within 5 seconds`);
}
