// as85sim --dap driven by the test client of the debug adapter protocol, as
// an editor drives it: a source launched, stopped on a line, stepped over a
// call, its registers read and set, run to its HLT on both processors, and
// the end compared with the command line's summary of the same program;
// restarted after an edit, and on a board.
// Expected values come from the manuals (calls.asm says how); the summary
// is the second witness. AS85_BIN names the build folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DebugClient } from '@vscode/debugadapter-testsupport';

const here = path.dirname(fileURLToPath(import.meta.url));
const bin = process.env.AS85_BIN ?? path.join(here, '../../build');
const sim = path.join(bin, 'as85sim');
const assembler = path.join(bin, 'as85');
const thread = { threadId: 1 };

// A folder of the test's own holding copies of the fixtures.
function workFolder(t, ...names) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'as85-dap-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  for (const name of names) fs.copyFileSync(path.join(here, name), path.join(folder, name));
  return folder;
}

// The editor's line (from 1) of the first statement of a fixture (or of
// the file of that name in folder) that holds text.
function lineOf(name, text, folder = here) {
  const index = fs.readFileSync(path.join(folder, name), 'utf8').split('\n')
    .findIndex((line) => !line.startsWith(';') && line.includes(text));
  assert.ok(index >= 0, `${text} is in ${name}`);
  return index + 1;
}

async function client(t) {
  const dc = new DebugClient(sim, '--dap', 'as85');
  dc.defaultTimeout = 10000;
  await dc.start();
  t.after(() => dc.stop());
  return dc;
}

// name -> value of one scope.
async function scope(dc, name) {
  const { body } = await dc.scopesRequest({ frameId: 0 });
  const reference = body.scopes.find((s) => s.name === name).variablesReference;
  const variables = (await dc.variablesRequest({ variablesReference: reference })).body.variables;
  return { reference, values: Object.fromEntries(variables.map((v) => [v.name, v.value])) };
}

// The command line on the same source: assembled, then run; its summary as
// name -> value (PC, A, BC, DE, HL, SP, instructions, T-states), the status
// and what it said on standard error.
function summaryOf(t, source, args) {
  const folder = workFolder(t, source);
  const assembly = spawnSync(assembler, [source], { cwd: folder, encoding: 'utf8' });
  assert.equal(assembly.status, 0, assembly.stdout);
  const listing = path.join(folder, source.replace(/\.asm$/, '.LST'));
  const run = spawnSync(sim, [...args, listing], { encoding: 'utf8' });
  const values = {};
  for (const [, name, value] of run.stdout.matchAll(/\b(PC|A|BC|DE|HL|SP)=([0-9A-F]+)/g)) values[name] = value;
  const counts = run.stdout.match(/(\d+) instructions, (\d+) T-states/);
  values.instructions = counts[1];
  values['T-states'] = counts[2];
  return { values, status: run.status, stderr: run.stderr.replaceAll(listing, source) };
}

const models = [
  // F set to FFH reads back with the model's fixed bits: bit 3 is 0 on
  // both, and on the 8080 bit 5 is 0 and bit 1 is 1.
  { cpu: '8085', setF: 'F7', tStates: '68' },
  { cpu: '8080', setF: 'D7', tStates: '70' },
];

for (const model of models) {
  test(`${model.cpu}: break on a line, step over the call, set registers, run to HLT; the end is the summary's`, async (t) => {
    const folder = workFolder(t, 'calls.asm');
    const program = path.join(folder, 'calls.asm');
    const dc = await client(t);
    await dc.hitBreakpoint({ program, cpu: model.cpu }, { path: program, line: lineOf('calls.asm', 'CALL DOUBLE') });

    let registers = await scope(dc, 'Registers');
    assert.deepEqual([registers.values.A, registers.values.SP, registers.values.PC], ['05', '2100', '2005']);
    const setF = await dc.setVariableRequest({ variablesReference: registers.reference, name: 'F', value: '0FFH' });
    assert.equal(setF.body.value, model.setF);

    // Over the call: the routine doubled A and returned.
    await Promise.all([
      dc.nextRequest(thread),
      dc.assertStoppedLocation('step', { path: program, line: lineOf('calls.asm', 'MOV B,A') }),
    ]);
    registers = await scope(dc, 'Registers');
    assert.deepEqual([registers.values.A, registers.values.SP, registers.values.PC], ['0A', '2100', '2008']);
    const setB = await dc.setVariableRequest({ variablesReference: registers.reference, name: 'B', value: '7FH' });
    assert.equal(setB.body.value, '7F');
    assert.equal((await scope(dc, 'Registers')).values.BC, '7F00');

    // On to the HLT, which stops as an exception; OUT's line on the way.
    await Promise.all([
      dc.assertOutput('stdout', '        63  OUT 10: 0A\n'),
      dc.continueRequest(thread),
      dc.assertStoppedLocation('exception', { path: program, line: lineOf('calls.asm', 'HLT') }),
    ]);
    const end = { ...(await scope(dc, 'Registers')).values, ...(await scope(dc, 'Machine')).values };
    // ADD A made 0AH: two bits set, even parity; no carry out of bit 3 or 7.
    assert.deepEqual((await scope(dc, 'Flags')).values, { S: '0', Z: '0', AC: '0', P: '1', CY: '0' });
    assert.deepEqual([end.A, end.BC, end.SP, end.PC, end.instructions, end['T-states']],
      ['0A', '0A00', '2100', '200C', '8', model.tStates]);
    const summary = summaryOf(t, 'calls.asm', ['--cpu', model.cpu]);
    for (const [name, value] of Object.entries(summary.values)) assert.equal(end[name], value, name);

    await Promise.all([
      dc.waitForEvent('exited').then((event) => assert.equal(event.body.exitCode, 0)),
      dc.waitForEvent('terminated'),
      dc.continueRequest(thread),
    ]);
    // The source was assembled elsewhere: nothing was written beside it.
    assert.deepEqual(fs.readdirSync(folder), ['calls.asm']);
  });
}

// A restart reads the program's file again, so an edit made meanwhile
// runs, and the breakpoints the client set are placed on the new lines.
// The edit puts MVI A,6 and INR A where MVI A,5 was, and a blank line
// before CALL DOUBLE: the breakpoint's line, MOV B,A's at 2008H before, is
// now the blank one, so it goes to the next line with code, CALL's at
// 2006H, and the client is told so. Time starts at 0 again: LXI 10, MVI
// 7, INR 4 T-states to the CALL; then CALL 18, ADD 4, RET 10, MOV 4, so
// OUT is done at 67; A is 6 + 1, doubled.
test('a restart loads the edited source: its new code runs, a breakpoint left on a blank line moves down', async (t) => {
  const program = path.join(workFolder(t, 'calls.asm'), 'calls.asm');
  const line = lineOf('calls.asm', 'MOV B,A');
  const dc = await client(t);
  await dc.hitBreakpoint({ program }, { path: program, line });
  assert.equal((await scope(dc, 'Registers')).values.A, '0A');

  // Saved with a fault first: refused with its error, and the run stays
  // where it stopped.
  const original = fs.readFileSync(program, 'utf8');
  fs.writeFileSync(program, original.replace('MVI A,5', 'MVI A,NOPE'));
  await assert.rejects(dc.restartRequest({ arguments: { program } }), /calls\.asm:\d+: error U/);
  assert.equal((await scope(dc, 'Registers')).values.PC, '2008');

  fs.writeFileSync(program, original
    .replace('        MVI A,5\n', '        MVI A,6\n        INR A\n').replace('        CALL DOUBLE\n', '\n        CALL DOUBLE\n'));
  const edited = (text) => lineOf('calls.asm', text, path.dirname(program));
  assert.equal(edited('CALL DOUBLE'), line + 1);
  const moved = dc.waitForEvent('breakpoint');
  await Promise.all([
    dc.restartRequest({ arguments: { program } }),
    dc.assertStoppedLocation('breakpoint', { path: program, line: line + 1 }),
  ]);
  const { breakpoint } = (await moved).body;
  assert.deepEqual([breakpoint.verified, breakpoint.line], [true, line + 1]);
  const registers = await scope(dc, 'Registers');
  assert.deepEqual([registers.values.A, registers.values.PC], ['07', '2006']);
  assert.equal((await scope(dc, 'Machine')).values['T-states'], '21');

  await Promise.all([
    dc.assertOutput('stdout', '        67  OUT 10: 0E\n'),
    dc.continueRequest(thread),
    dc.assertStoppedLocation('exception', { path: program, line: edited('HLT') }),
  ]);
  assert.equal((await scope(dc, 'Registers')).values.A, '0E');
});

test('a breakpoint on a label, the call stack inside the routine, step out and step in', async (t) => {
  const program = path.join(workFolder(t, 'calls.asm'), 'calls.asm');
  const dc = await client(t);
  await Promise.all([
    dc.configurationSequence(),
    dc.launch({ program, stopOnEntry: true }),
    dc.assertStoppedLocation('entry', { path: program, line: lineOf('calls.asm', 'LXI SP') }),
  ]);
  const set = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'DOUBLE' }, { name: 'NOWHERE' }] });
  assert.deepEqual(set.body.breakpoints.map((b) => [b.verified, b.line]),
    [[true, lineOf('calls.asm', 'DOUBLE: ')], [false, undefined]]);

  await Promise.all([dc.continueRequest(thread), dc.waitForEvent('stopped')]);
  const stack = (await dc.stackTraceRequest(thread)).body.stackFrames;
  assert.deepEqual(stack.map((frame) => [frame.name, frame.line]),
    [['DOUBLE', lineOf('calls.asm', 'DOUBLE: ')], ['START+05H', lineOf('calls.asm', 'CALL DOUBLE')]]);

  await Promise.all([
    dc.stepOutRequest(thread),
    dc.assertStoppedLocation('step', { line: lineOf('calls.asm', 'MOV B,A') }),
  ]);
  await Promise.all([dc.stepInRequest(thread), dc.assertStoppedLocation('step', { line: lineOf('calls.asm', 'OUT') })]);
  assert.equal((await scope(dc, 'Registers')).values.B, '0A');
  // A watch or a hover: a register, a flag, a label. DOUBLE is at 200CH.
  const results = [];
  for (const expression of ['b', 'SP', 'P', 'DOUBLE+1', 'NOWHERE']) {
    results.push(await dc.evaluateRequest({ expression, context: 'watch' }).then((r) => r.body.result, () => 'refused'));
  }
  assert.deepEqual(results, ['0A', '2100', '1', '200DH', 'refused']);
});

test('memory read and written, the disassembly with its labels and lines, a breakpoint set there, and terminate', async (t) => {
  const program = path.join(workFolder(t, 'calls.asm'), 'calls.asm');
  const dc = await client(t);
  await Promise.all([dc.configurationSequence(), dc.launch({ program, stopOnEntry: true }), dc.waitForEvent('stopped')]);
  // LXI SP,2100H is 31H and the word low byte first.
  const read = await dc.customRequest('readMemory', { memoryReference: '0x2000', count: 3 });
  assert.deepEqual([...Buffer.from(read.body.data, 'base64')], [0x31, 0x00, 0x21]);
  const top = await dc.customRequest('readMemory', { memoryReference: '0xFFFE', count: 4 });
  assert.equal(top.body.unreadableBytes, 2);

  // MVI A,5 becomes MVI A,7: its operand is the byte at 2004H.
  await dc.customRequest('writeMemory', { memoryReference: '0x2004', data: Buffer.from([7]).toString('base64') });
  const listed = await dc.disassembleRequest({ memoryReference: '0x2005', instructionOffset: -2, instructionCount: 4 });
  assert.deepEqual(listed.body.instructions.map((i) => [i.address, i.symbol, i.instruction, i.line]), [
    ['0x2000', 'START', 'LXI SP,2100H', lineOf('calls.asm', 'LXI SP')],
    ['0x2003', undefined, 'MVI A,07H', lineOf('calls.asm', 'MVI A')],
    ['0x2005', undefined, 'CALL DOUBLE', lineOf('calls.asm', 'CALL DOUBLE')],
    ['0x2008', undefined, 'MOV B,A', lineOf('calls.asm', 'MOV B,A')],
  ]);
  // A breakpoint set in the disassembly: CALL's address and its length
  // make MOV B,A's; one past 0FFFFH is nowhere.
  const set = await dc.customRequest('setInstructionBreakpoints', {
    breakpoints: [{ instructionReference: '0x2005', offset: 3 }, { instructionReference: '0xFFFF', offset: 1 }],
  });
  assert.deepEqual(set.body.breakpoints.map((b) => b.verified), [true, false]);
  await Promise.all([
    dc.continueRequest(thread),
    dc.assertStoppedLocation('breakpoint', { path: program, line: lineOf('calls.asm', 'MOV B,A') }),
  ]);
  const registers = (await scope(dc, 'Registers')).values;
  assert.deepEqual([registers.PC, registers.A], ['2008', '0E']);
  // Terminate ends the session where it stands, with no exit status.
  const exited = dc.waitForEvent('exited', 500).then(() => 'exited', () => 'no exit');
  await Promise.all([dc.terminateRequest(), dc.waitForEvent('terminated')]);
  assert.equal(await exited, 'no exit');
});

test('a runaway pauses, and stops at the cycle limit with the command line\'s status', async (t) => {
  const program = path.join(workFolder(t, 'loop.asm'), 'loop.asm');
  const paused = await client(t);
  await Promise.all([paused.configurationSequence(), paused.launch({ program, maxCycles: 'none' })]);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const stop = paused.waitForEvent('stopped');
  await paused.pauseRequest(thread);
  assert.equal((await stop).body.reason, 'pause');
  const frame = (await paused.stackTraceRequest(thread)).body.stackFrames[0];
  assert.ok([lineOf('loop.asm', 'INX HL'), lineOf('loop.asm', 'JMP LOOP')].includes(frame.line));
  assert.ok(Number((await scope(paused, 'Machine')).values['T-states']) > 200000, 'ran for more than one slice');

  const limited = await client(t);
  await Promise.all([
    limited.configurationSequence(),
    limited.launch({ program, maxCycles: 1000 }),
    limited.assertStoppedLocation('exception', {}),
  ]);
  assert.equal((await limited.exceptionInfoRequest(thread)).body.exceptionId, 'cycleLimit');
  const end = { ...(await scope(limited, 'Registers')).values, ...(await scope(limited, 'Machine')).values };
  const summary = summaryOf(t, 'loop.asm', ['--max-cycles', '1000']);
  for (const [name, value] of Object.entries(summary.values)) assert.equal(end[name], value, name);
  // INX H and JMP take 6 and 10 T-states: the limit is passed by less than one.
  assert.ok(Number(end['T-states']) >= 1000 && Number(end['T-states']) < 1010);
  await Promise.all([
    limited.waitForEvent('exited').then((event) => assert.equal(event.body.exitCode, summary.status)),
    limited.continueRequest(thread),
  ]);
  assert.equal(summary.status, 3);
});

test('a failed expectation stops as an exception and ends with status 1; with no filter it just ends', async (t) => {
  const program = path.join(workFolder(t, 'calls.asm'), 'calls.asm');
  const launch = { program, set: ['C=12'], expect: ['A=0BH'] };
  const stopping = await client(t);
  await Promise.all([stopping.configurationSequence(), stopping.launch(launch), stopping.waitForEvent('stopped')]);
  const info = (await stopping.exceptionInfoRequest(thread)).body;
  const summary = summaryOf(t, 'calls.asm', ['--set', 'C=12', '--expect', 'A=0BH']);
  assert.equal(info.exceptionId, 'expectation');
  assert.equal(`as85sim: calls.asm: ${info.description}\n`, summary.stderr);
  assert.equal((await scope(stopping, 'Registers')).values.BC, '0A12');
  await Promise.all([
    stopping.waitForEvent('exited').then((event) => assert.equal(event.body.exitCode, 1)),
    stopping.continueRequest(thread),
  ]);

  const ending = await client(t);
  await ending.initializeRequest();
  await Promise.all([
    ending.waitForEvent('exited').then((event) => assert.equal(event.body.exitCode, 1)),
    ending.waitForEvent('initialized').then(async () => {
      await ending.setExceptionBreakpointsRequest({ filters: [] });
      await ending.configurationDoneRequest();
    }),
    ending.launchRequest(launch),
  ]);
});

test('a listing is debugged on its own lines; a source with errors is refused with them', async (t) => {
  const folder = workFolder(t, 'calls.asm');
  assert.equal(spawnSync(assembler, ['calls.asm'], { cwd: folder }).status, 0);
  const listing = path.join(folder, 'calls.LST');
  const line = fs.readFileSync(listing, 'latin1').split(/\r?\n/).findIndex((text) => text.includes('CALL DOUBLE')) + 1;
  const dc = await client(t);
  await dc.hitBreakpoint({ program: listing }, { path: listing, line });

  const faulty = path.join(folder, 'faulty.asm');
  fs.writeFileSync(faulty, '        .ABS\n        MVI A,NOPE\n        .END\n');
  const refused = await client(t);
  await refused.initializeRequest();
  await assert.rejects(refused.launchRequest({ program: faulty }), /faulty\.asm:2: error U/);
});

// The adapter without the client's manners: framing it cannot read, a body
// that is no JSON, requests before a launch and ones it does not serve each
// get an error response; when its input ends it exits, even in a run.
test('malformed input is answered with errors, and the end of input ends the adapter', async () => {
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  const talk = (input, keepOpen) => new Promise((resolve) => {
    const child = spawn(sim, ['--dap']);
    let output = '';
    child.stdout.on('data', (data) => { output += data; });
    child.on('exit', (status) => resolve({ status, output }));
    child.stdin.write(input);
    setTimeout(() => child.stdin.end(), keepOpen);
  });
  const answers = (output) => output.split(/Content-Length: \d+\r\n\r\n/).filter(Boolean).map((body) => JSON.parse(body));

  const { status, output } = await talk(
    'Content-Length: many\r\n\r\n' +
    frame('{not json') +
    frame(JSON.stringify({ seq: 1, type: 'request', command: 'stackTrace', arguments: { threadId: 1 } })) +
    frame(JSON.stringify({ seq: 2, type: 'request', command: 'launch', arguments: { program: 7 } })) +
    frame(JSON.stringify({ seq: 3, type: 'request', command: 'fly' })), 100);
  assert.equal(status, 0);
  const replies = answers(output);
  assert.deepEqual(replies.map((r) => [r.type, r.request_seq, r.success]),
    [['response', 0, false], ['response', 0, false], ['response', 1, false], ['response', 2, false], ['response', 3, false]]);
  assert.match(replies[2].message, /no program is launched/);

  // In the middle of a run with no limit, the client goes.
  const program = path.join(here, 'loop.asm');
  const running = await talk(
    frame(JSON.stringify({ seq: 1, type: 'request', command: 'launch', arguments: { program, maxCycles: 'none' } })) +
    frame(JSON.stringify({ seq: 2, type: 'request', command: 'configurationDone' })), 300);
  assert.equal(running.status, 0);
  assert.deepEqual(answers(running.output).map((r) => r.success ?? r.event), [true, 'initialized', true]);
});

// sum.a85 is Intel-style: launched with no dialect, the adapter tells it
// apart and converts it in memory; breakpoints, the current line, the call
// stack and the disassembly are on the file's own lines, although its DB
// puts every later line two lines further down in the converted text.
test('an Intel-style source is converted in memory and debugged on its own lines', async (t) => {
  const folder = workFolder(t, 'sum.a85');
  const program = path.join(folder, 'sum.a85');
  const dc = await client(t);
  const converted = dc.assertOutput('console', `${program}: converted from the intel dialect in memory; its lines are the ones shown\n`);
  const set = dc.waitForEvent('initialized').then(() => dc.setBreakpointsRequest({
    source: { path: program }, breakpoints: [{ line: lineOf('sum.a85', 'ADD     M') }, { line: lineOf('sum.a85', 'TOTAL:') }],
  }));
  // TOTAL's DS has no code: its breakpoint goes to START's LXI SP below
  // it, which runs first: JMP 3 bytes, the table 5 (1, 2, A, B, 3), TOTAL 1.
  await Promise.all([
    dc.launch({ program }),
    set.then(() => dc.configurationDoneRequest()),
    dc.assertStoppedLocation('breakpoint', { path: program, line: lineOf('sum.a85', 'LXI     SP') }),
  ]);
  await converted;
  assert.deepEqual((await set).body.breakpoints.map((b) => [b.verified, b.line]),
    [[true, lineOf('sum.a85', 'ADD     M')], [true, lineOf('sum.a85', 'LXI     SP')]]);
  assert.equal((await scope(dc, 'Registers')).values.PC, '2009');
  await Promise.all([
    dc.continueRequest(thread),
    dc.assertStoppedLocation('breakpoint', { path: program, line: lineOf('sum.a85', 'ADD     M') }),
  ]);
  // LXI, LXI, MVI and XRA put NEXT at 2012H, with A cleared and HL at the
  // table.
  let registers = await scope(dc, 'Registers');
  assert.deepEqual([registers.values.PC, registers.values.A, registers.values.HL, registers.values.B], ['2012', '00', '2003', '04']);
  const listed = await dc.disassembleRequest({ memoryReference: '0x2012', instructionCount: 2 });
  assert.deepEqual(listed.body.instructions.map((i) => [i.instruction, i.line]),
    [['ADD M', lineOf('sum.a85', 'ADD     M')], ['INX HL', lineOf('sum.a85', 'INX     H')]]);

  await Promise.all([
    dc.nextRequest(thread),
    dc.assertStoppedLocation('step', { path: program, line: lineOf('sum.a85', 'INX     H') }),
  ]);
  assert.equal((await scope(dc, 'Registers')).values.A, '01');
  await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [] });
  await Promise.all([
    dc.continueRequest(thread),
    dc.assertStoppedLocation('exception', { path: program, line: lineOf('sum.a85', 'HLT') }),
  ]);
  // 1 + 2 + 41H + 42H, stored at TOTAL (2008H).
  registers = await scope(dc, 'Registers');
  assert.equal(registers.values.A, '86');
  const total = await dc.customRequest('readMemory', { memoryReference: '0x2008', count: 1 });
  assert.deepEqual([...Buffer.from(total.body.data, 'base64')], [0x86]);
});

// What the converter refuses is refused on the user's line; read as this
// assembler's own dialect, the same source is refused with the note that
// it looks Intel-style.
test('a source the converter refuses is refused with its line; a dialect that is none is refused', async (t) => {
  const folder = workFolder(t, 'sum.a85');
  const faulty = path.join(folder, 'faulty.a85');
  const source = fs.readFileSync(path.join(folder, 'sum.a85'), 'utf8').replace('MVI     B,COUNT', 'MVI     B,NOPE');
  fs.writeFileSync(faulty, source);
  const wrongLine = source.split('\n').findIndex((line) => line.includes('NOPE')) + 1;
  const cases = [
    { dialect: 'intel', refusal: new RegExp(`faulty\\.a85:${wrongLine}: cannot convert: 'NOPE' is not defined`) },
    { dialect: undefined, refusal: new RegExp(`Intel.*\\nread as the Intel style instead:\\n.*faulty\\.a85:${wrongLine}: cannot convert`) },
    { dialect: 'as85', refusal: /faulty\.a85:\d+: note: .*Intel/ },
    { dialect: 'z80', refusal: /dialect is auto, as85, intel, cpm, m80 or as, not 'z80'/ },
  ];
  for (const { dialect, refusal } of cases) {
    const dc = await client(t);
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest({ program: faulty, dialect }), refusal, String(dialect));
  }
});

// name -> value of a Board scope variable's children (a chip's registers).
async function children(dc, variable) {
  const variables = (await dc.variablesRequest({ variablesReference: variable.variablesReference })).body.variables;
  return Object.fromEntries(variables.map((v) => [v.name, v.value]));
}

async function boardScope(dc) {
  const { reference } = await scope(dc, 'Board');
  const variables = (await dc.variablesRequest({ variablesReference: reference })).body.variables;
  return { reference, variables, values: Object.fromEntries(variables.map((v) => [v.name, v.value])) };
}

// kit.asm on the sdk85 board: what it wrote on the display is in the Board
// scope, as the panel shows it and as the 8279's display RAM holds it; a
// key pressed from the debug console reaches the program through the
// 8279's FIFO with its code (keys 0-F are 00H-0FH).
test('on sdk85: the display and the 8279 in the Board scope, and a key pressed from the debug console', async (t) => {
  const program = path.join(workFolder(t, 'kit.asm'), 'kit.asm');
  const dc = await client(t);
  await dc.hitBreakpoint({ program, board: 'sdk85' }, { path: program, line: lineOf('kit.asm', 'WAIT:') });

  const board = await boardScope(dc);
  assert.equal(board.values.board, 'sdk85');
  assert.equal(board.values.display, 'HELP 85.');
  assert.ok(!('leds' in board.values) && !('switches' in board.values), 'the kit has no LEDs or switches');
  assert.deepEqual(board.variables.filter((v) => v.variablesReference > 0).map((v) => [v.name, v.value]),
    [['8355', '8355 at ports 00H-03H'], ['8155', '8155 at ports 20H-27H'], ['8279', '8279 at 1800H-19FFH']]);
  const kdc = await children(dc, board.variables.find((v) => v.name === '8279'));
  assert.equal(kdc['display RAM'], '67 97 83 37 F7 DE 00 00 00 00 00 00 00 00 00 00');
  assert.equal(kdc['display address'], '6, auto-increment');
  assert.deepEqual([kdc['FIFO count'], kdc.IRQ], ['0', '0']);
  // The 8155 as RESET leaves it: ports in, the timer stopped, TIMER OUT high.
  const riot = await children(dc, board.variables.find((v) => v.name === '8155'));
  assert.deepEqual([riot.command, riot['port A'], riot.timer, riot['TIMER OUT']], ['00', 'FF input', 'stopped', '1']);

  const pressed = await dc.evaluateRequest({ expression: 'press C', context: 'repl' });
  assert.match(pressed.body.result, /^pressed C/);
  await assert.rejects(dc.evaluateRequest({ expression: 'press Q', context: 'repl' }), /board sdk85 has no key Q/);
  await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: lineOf('kit.asm', 'GOT:') }] });
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', { line: lineOf('kit.asm', 'GOT:') })]);
  const waiting = await children(dc, (await boardScope(dc)).variables.find((v) => v.name === '8279'));
  assert.deepEqual([waiting['FIFO count'], waiting.FIFO, waiting.IRQ], ['1', '0C', '1']);
  await Promise.all([dc.nextRequest(thread), dc.waitForEvent('stopped')]);
  assert.equal((await scope(dc, 'Registers')).values.A, '0C');

  // A key goes down 100 ms after it is pressed, counted from the press, at
  // the board's 3.072 MHz: the second one as well as the first.
  const seconds = async () => {
    const time = (await boardScope(dc)).values.time;
    assert.ok(time.endsWith(' s at 3.072 MHz'), time);
    return parseFloat(time);
  };
  const pressedAt = await seconds();
  assert.ok(pressedAt > 0.1, `${pressedAt}`);
  await dc.evaluateRequest({ expression: 'press 5', context: 'repl' });
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', { line: lineOf('kit.asm', 'GOT:') })]);
  assert.ok(await seconds() > pressedAt + 0.1);
  await Promise.all([dc.nextRequest(thread), dc.waitForEvent('stopped')]);
  assert.equal((await scope(dc, 'Registers')).values.A, '05');
});

// On a board a restart starts the board afresh, as a new run would: the
// key pressed before it is gone with the old 8279's FIFO, time is 0, and
// the run reaches WAIT at the very time it did the first time. The
// restart's arguments ask to stop on entry, which the launch's did not.
test('on sdk85: a restart builds the board afresh with time from 0, and stops on entry as its arguments say', async (t) => {
  const program = path.join(workFolder(t, 'kit.asm'), 'kit.asm');
  const dc = await client(t);
  const wait = { path: program, line: lineOf('kit.asm', 'WAIT:') };
  await dc.hitBreakpoint({ program, board: 'sdk85' }, wait);
  const firstWait = (await boardScope(dc)).values.time;

  await dc.evaluateRequest({ expression: 'press C', context: 'repl' });
  await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: lineOf('kit.asm', 'GOT:') }] });
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', { line: lineOf('kit.asm', 'GOT:') })]);
  const fifo = async () => (await children(dc, (await boardScope(dc)).variables.find((v) => v.name === '8279')))['FIFO count'];
  assert.equal(await fifo(), '1');

  await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: wait.line }] });
  await Promise.all([
    dc.restartRequest({ arguments: { program, board: 'sdk85', stopOnEntry: true } }),
    dc.assertStoppedLocation('entry', { path: program, line: lineOf('kit.asm', 'START:') }),
  ]);
  assert.equal((await boardScope(dc)).values.time, '0.000000 s at 3.072 MHz');
  assert.equal(await fifo(), '0');
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', wait)]);
  const board = await boardScope(dc);
  assert.deepEqual([board.values.time, board.values.display], [firstWait, 'HELP 85.']);
});

// switches.asm on the lab board: the switches set at the launch, then in
// the Board scope, are what IN reads from port B; the LEDs show what OUT
// last wrote to port A.
test('on lab: switches set at the launch and from the Board scope are what the program reads', async (t) => {
  const program = path.join(workFolder(t, 'switches.asm'), 'switches.asm');
  const dc = await client(t);
  const out = { path: program, line: lineOf('switches.asm', 'OUT 00H') };
  await dc.hitBreakpoint({ program, board: 'lab', set: ['switches=10100000'] }, out);
  assert.equal((await scope(dc, 'Registers')).values.A, 'A0');
  let board = await boardScope(dc);
  // The mode word clears the output latches: nothing lit yet.
  assert.deepEqual([board.values.switches, board.values.leds], ['10100000', '00000000']);
  assert.deepEqual(await children(dc, board.variables.find((v) => v.name === '8255')),
    { 'port A': '00 mode 0, output', 'port B': 'A0 mode 0, input', 'port C': '00, upper output, lower output', 'INTR A': '0', 'INTR B': '0' });

  const set = await dc.setVariableRequest({ variablesReference: board.reference, name: 'switches', value: '00001111' });
  assert.equal(set.body.value, '00001111');
  await assert.rejects(dc.setVariableRequest({ variablesReference: board.reference, name: 'switches', value: '1010' }),
    /eight binary digits/);
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', out)]);
  assert.equal((await scope(dc, 'Registers')).values.A, '0F');
  board = await boardScope(dc);
  assert.equal(board.values.leds, '10100000');
  await Promise.all([dc.continueRequest(thread), dc.assertStoppedLocation('breakpoint', out)]);
  assert.equal((await boardScope(dc)).values.leds, '00001111');
  const watched = await dc.evaluateRequest({ expression: 'leds', context: 'watch' });
  assert.equal(watched.body.result, '"00001111"');
});

// Our monitor on sdk85, with no program: keys as --keys takes them, the
// end once they are in and the board is quiet, the display in the
// summary, and the panel's expectations. By the monitor's rules SUBST MEM
// NEXT shows 2000H's byte, 3 E puts 3EH there, and NEXT stores it and
// shows the next address, 2001, with its byte (RAM is 00H at power-on)
// under the data field's point.
test('our monitor on sdk85 with keys: the display at the end, and a panel expectation that fails', async (t) => {
  const keys = 'SUBST NEXT 3 E NEXT';
  const holding = await client(t);
  const summary = holding.assertOutput('console', 'PC=');
  await Promise.all([
    holding.configurationSequence(),
    holding.launch({ board: 'sdk85', keys, expect: ['display=2001 00.', '2000=3EH'] }),
    holding.waitForEvent('exited').then((event) => assert.equal(event.body.exitCode, 0)),
  ]);
  const lines = (await summary).body.output.split('\n');
  assert.match(lines[1], /^\d+ instructions, \d+ T-states, [\d.]+ s at 3\.072 MHz$/);
  assert.equal(lines[2], 'display: 2001 00.');

  const failing = await client(t);
  await Promise.all([
    failing.configurationSequence(),
    failing.launch({ board: 'sdk85', keys, expect: ['display=2000 3E.'] }),
    failing.assertStoppedLocation('exception', {}),
  ]);
  const info = (await failing.exceptionInfoRequest(thread)).body;
  assert.deepEqual([info.exceptionId, info.description], ['expectation', 'expected display=2000 3E., found "2001 00."']);
  await assert.rejects((await client(t)).launch({ board: 'sdk85', keys: 'SUBST ENTER' }), /board sdk85 has no key ENTER/);
});
