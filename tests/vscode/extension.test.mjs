// The bundled extension of the .vsix, loaded with a stand-in for the
// editor's API: it starts as85lsp (speaking the protocol to a stand-in
// server on its standard input and output, or to the real one when the
// build has it) and as85sim --dap, completes a launch as the manifest
// describes it, and runs the assembler.
import assert from 'node:assert/strict';
import childProcess from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { projectRoot } from '../../editors/vscode/grammar/textmate.mjs';
import { activateBundle, manifest, readMessages, standInServer, until, writeMessage } from './stand-in.mjs';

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
  const { seen, restore } = await activateBundle({ 'as85.simulator.path': '/usr/local/bin/as85sim', 'as85.cpu': '8080', 'as85.dialect': 'cpm' }, source);
  restore();
  const adapter = seen.factories.as85.createDebugAdapterDescriptor({});
  assert.deepEqual([adapter.command, adapter.args], ['/usr/local/bin/as85sim', ['--dap']]);

  const resolve = (launch) => seen.providers.as85.resolveDebugConfiguration(undefined, launch);
  // [launch as written, what the adapter is given]
  const cases = [
    // F5 without a launch.json: the open file, on the settings' processor and dialect.
    [{}, { type: 'as85', request: 'launch', name: 'Run in the simulator', program: source, stopOnEntry: true, cpu: '8080', dialect: 'cpm' }],
    [{ type: 'as85', request: 'launch', name: 'x', program: 'prog.LST', cpu: '8085', dialect: 'as85' },
      { type: 'as85', request: 'launch', name: 'x', program: 'prog.LST', cpu: '8085', dialect: 'as85' }],
    [{ type: 'as85', request: 'launch', name: 'x', cpu: 8085 }, { type: 'as85', request: 'launch', name: 'x', program: source, cpu: '8085', dialect: 'cpm' }],
    // On a board: its own processor, and no program needed.
    [{ type: 'as85', request: 'launch', name: 'x', board: 'sdk85', keys: 'GO' },
      { type: 'as85', request: 'launch', name: 'x', board: 'sdk85', keys: 'GO', dialect: 'cpm' }],
  ];
  for (const [launch, expected] of cases) assert.deepEqual(resolve(launch), expected, JSON.stringify(launch));
  assert.equal(resolve({ type: 'as85', request: 'launch', name: 'x', cpu: 'Z80' }), undefined);
  assert.match(seen.errors.at(-1), /^as85: "cpu" is Z80/);
  assert.equal(resolve({ type: 'as85', request: 'launch', name: 'x', board: 'lab', cpu: '8080' }), undefined);
  assert.match(seen.errors.at(-1), /^as85: "cpu": the board "lab" names its processor/);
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
