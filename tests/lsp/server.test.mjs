// as85lsp over stdio, driven by vscode-jsonrpc and the protocol's own
// request types, as VS Code's language client drives it: every request the
// server offers on an example program, then what a careless or vanishing
// client sends. The values expected are worked out from the example by
// hand (addresses counted from its . = 1000H).
//
//   AS85_BIN=build node --test tests/lsp/
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createMessageConnection, StreamMessageReader, StreamMessageWriter } from 'vscode-jsonrpc/node.js';
import {
  InitializeRequest, InitializedNotification, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  DidChangeConfigurationNotification, PublishDiagnosticsNotification, HoverRequest, DefinitionRequest,
  ReferencesRequest, RenameRequest, PrepareRenameRequest, DocumentSymbolRequest, CompletionRequest,
  SemanticTokensRequest, FoldingRangeRequest, CodeActionRequest, ShutdownRequest, ExitNotification,
} from 'vscode-languageserver-protocol';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const bin = process.env.AS85_BIN ?? join(root, 'build');
const server = join(bin, 'as85lsp');
const skip = !existsSync(server) && `no as85lsp in ${bin}`;
const uri = 'file:///home/student/multiply.asm';
const example = readFileSync(join(root, 'examples', 'multiply.asm'), 'utf8');
const lines = example.split('\n');
const lineOf = (start) => lines.findIndex((line) => line.startsWith(start));
const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });

// The server, ended with the test whatever its outcome: a failed assertion
// must not leave it waiting on its input and the test run with it.
function start(t, args = []) {
  const child = spawn(server, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, exited };
}

function connect(child) {
  const connection = createMessageConnection(new StreamMessageReader(child.stdout), new StreamMessageWriter(child.stdin));
  const published = [];
  let waiting = [];
  connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
    published.push(params);
    waiting.forEach((resolve) => resolve());
    waiting = [];
  });
  connection.listen();
  // The next diagnostics published after now.
  const nextDiagnostics = () => {
    const seen = published.length;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no diagnostics within 5 s')), 5000);
      const check = () => {
        if (published.length > seen) {
          clearTimeout(timer);
          resolve(published.at(-1));
        } else {
          waiting.push(check);
        }
      };
      check();
    });
  };
  return { connection, published, nextDiagnostics };
}

async function initialized(connection, initializationOptions = {}) {
  const result = await connection.sendRequest(InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities: {}, initializationOptions,
  });
  await connection.sendNotification(InitializedNotification.type, {});
  return result;
}

test('every request on an example, from initialize to exit', { skip }, async (t) => {
  const { child, exited } = start(t, ['--stdio']);
  const { connection, nextDiagnostics } = connect(child);
  const init = await initialized(connection);
  const caps = init.capabilities;
  for (const provider of ['hoverProvider', 'definitionProvider', 'referencesProvider', 'documentSymbolProvider', 'foldingRangeProvider']) {
    assert.equal(caps[provider], true, provider);
  }
  assert.equal(caps.renameProvider.prepareProvider, true);
  assert.equal(caps.textDocumentSync.change, 2, 'incremental sync');
  const legend = caps.semanticTokensProvider.legend.tokenTypes;

  let shown = nextDiagnostics();
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'as85', version: 1, text: example },
  });
  assert.deepEqual((await shown).diagnostics, [], 'the example assembles cleanly');

  const call = lineOf('        CALL MUL16');
  const mul16 = lineOf('MUL16:');
  // CALL's hover: 3 bytes, 18 states on the 8085 and 17 on the 8080.
  const mnemonic = await connection.sendRequest(HoverRequest.type, at(call, 9));
  assert.match(mnemonic.contents.value, /\| `CALL address` \| 3 \| 18 \| 17 \|/);
  // MUL16 follows 3+3+2+3+3+1 bytes after 1000H.
  const name = await connection.sendRequest(HoverRequest.type, at(call, 14));
  assert.match(name.contents.value, /\*\*MUL16\*\* = 100FH \(4111\), label/);
  assert.match(name.contents.value, new RegExp(`Defined on line ${mul16 + 1}:`));
  const number = await connection.sendRequest(HoverRequest.type, at(lineOf('        MVI A,10.'), 15));
  assert.equal(number.contents.value, '`10.`: hex 000AH, decimal 10, binary 00001010#');

  const definition = await connection.sendRequest(DefinitionRequest.type, at(call, 14));
  assert.deepEqual(definition, [{ uri, range: { start: { line: mul16, character: 0 }, end: { line: mul16, character: 5 } } }]);
  const next = lineOf('NEXT:');
  const jnz = lineOf('        JNZ NEXT');
  const references = await connection.sendRequest(ReferencesRequest.type, { ...at(next, 1), context: { includeDeclaration: true } });
  assert.deepEqual(references.map((r) => r.range.start.line), [next, jnz]);

  const prepared = await connection.sendRequest(PrepareRenameRequest.type, at(jnz, 13));
  assert.equal(prepared.placeholder, 'NEXT');
  const edit = await connection.sendRequest(RenameRequest.type, { ...at(jnz, 13), newName: 'BIT' });
  assert.deepEqual(edit.changes[uri].map((e) => [e.range.start.line, e.range.start.character, e.newText]),
    [[next, 0, 'BIT'], [jnz, 12, 'BIT']]);
  for (const newName of ['SKIP', '9LIVES', 'RRC', 'DE']) {
    await assert.rejects(connection.sendRequest(RenameRequest.type, { ...at(jnz, 13), newName }), { code: -32803 }, newName);
  }

  const symbols = await connection.sendRequest(DocumentSymbolRequest.type, { textDocument: { uri } });
  assert.deepEqual(symbols.map((s) => [s.name, s.detail]), [
    ['START', '1000H'], ['MUL16', '100FH'], ['NEXT', '1014H'], ['SKIP', '1019H'], ['RESULT', '1021H'], ['STACK', '102BH'],
  ]);

  const completion = await connection.sendRequest(CompletionRequest.type, at(call, 8));
  const labels = new Set(completion.items.map((item) => item.label));
  for (const word of ['MOV', 'SHLD', '.WORD', 'MUL16', 'STACK']) assert.ok(labels.has(word), word);

  const folds = await connection.sendRequest(FoldingRangeRequest.type, { textDocument: { uri } });
  assert.deepEqual(folds.map((f) => [f.startLine, f.endLine, f.kind]), [[0, 10, 'comment'], [mul16 - 2, mul16 - 1, 'comment']]);

  // Decode the tokens of the CALL line: CALL a keyword, MUL16 a label.
  const { data } = await connection.sendRequest(SemanticTokensRequest.type, { textDocument: { uri } });
  let line = 0;
  let character = 0;
  const onCall = [];
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    character = data[i] === 0 ? character + data[i + 1] : data[i + 1];
    if (line === call) onCall.push([character, data[i + 2], legend[data[i + 3]]]);
  }
  assert.deepEqual(onCall, [[8, 4, 'keyword'], [13, 5, 'function']]);

  assert.deepEqual(await connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, context: { diagnostics: [] },
  }), [], 'a source of this dialect is offered no conversion');

  // A change puts an error on its line: MVI's byte cannot be 100H. The
  // editor sends the range it replaced, "10." at column 14.
  const mvi = lineOf('        MVI A,10.');
  const range = (line, start, end) => ({ start: { line, character: start }, end: { line, character: end } });
  shown = nextDiagnostics();
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 }, contentChanges: [{ range: range(mvi, 14, 17), text: '100H' }],
  });
  const after = await shown;
  assert.equal(after.version, 2);
  assert.deepEqual(after.diagnostics.map((d) => [d.range.start.line, d.code]), [[mvi, 'V']]);
  assert.match(after.diagnostics[0].message, /^V: value out of range/);

  // A comment line with é (one UTF-16 unit) and 𝄞 (two) put in on top, then
  // the comment taken off in UTF-16 units, leaving MOV M,M (the code of
  // HLT: H) in column 0. Counted in characters or bytes, the cut would fall
  // elsewhere.
  const comment = '; \u00e9\u{1D11E}';
  assert.equal(comment.length, 5);
  shown = nextDiagnostics();
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ range: range(0, 0, 0), text: `${comment}MOV M,M\n` }, { range: range(0, 0, comment.length), text: '' }],
  });
  const moved = await shown;
  assert.deepEqual(moved.diagnostics.map((d) => [d.range.start.line, d.code]), [[0, 'H'], [mvi + 1, 'V']]);

  await connection.sendRequest(ShutdownRequest.type);
  await connection.sendNotification(ExitNotification.type);
  assert.equal(await exited, 0);
  connection.dispose();
});

test('an Intel-style source, in the Intel dialect and detected in this one', { skip }, async (t) => {
  const intel = ['        ORG 100H', 'COUNT   EQU 3', 'START:  MVI B,COUNT', 'LOOP:   DCR B', '        JNZ LOOP', '        MOV M,M', '        END START', ''].join('\n');
  const { child, exited } = start(t);
  const { connection, nextDiagnostics } = connect(child);
  await initialized(connection, { dialect: 'intel', cpu: '8085' });
  let shown = nextDiagnostics();
  await connection.sendNotification(DidOpenTextDocumentNotification.type, { textDocument: { uri, languageId: 'as85', version: 1, text: intel } });
  // The converter refuses MOV M,M (the code of HLT) on the user's line 6.
  assert.deepEqual((await shown).diagnostics.map((d) => d.range.start.line), [5]);

  // Detected in this dialect: the assembler's note, and the conversion one click away.
  shown = nextDiagnostics();
  await connection.sendNotification(DidChangeConfigurationNotification.type, { settings: { as85: { dialect: 'auto' } } });
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 }, contentChanges: [{ text: intel.replace('        MOV M,M\n', '') }],
  });
  const notes = (await shown).diagnostics.filter((d) => d.severity === 3);
  assert.equal(notes.length, 1);
  assert.match(notes[0].message, /Intel-style/);
  const actions = await connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri }, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, context: { diagnostics: [] },
  });
  assert.equal(actions.length, 1);
  assert.equal(actions[0].title, 'Convert to as85');
  const converted = actions[0].edit.changes[uri][0].newText;
  assert.match(converted, /^\s*\. = 100H/m);
  assert.match(converted, /^COUNT\s*=\s*3/m);

  await connection.sendRequest(ShutdownRequest.type);
  await connection.sendNotification(ExitNotification.type);
  assert.equal(await exited, 0);
  connection.dispose();
});

// The language a document is opened in chooses its dialect where it names
// one: AS for as85-as; the Intel style for as85-intel, the setting's CP/M or
// MACRO-80 where it names one; the setting for as85.
test('a document\'s language chooses its dialect, the setting the rest', { skip }, async (t) => {
  // In AS: OUT in column 1 is a label, 0x10 a number, ~ and & its operators;
  // NOWHERE is defined nowhere. In as85, 0x10 is a number and a name, & no operator.
  const as = ['OUT     out     0x10', '        ani     0x7F & ~0x20', '        jmp     NOWHERE', '        end     OUT', ''].join('\n');
  // DEFB is a directive of MACRO-80 alone.
  const defb = ['        DEFB    1', '        END', ''].join('\n');
  const cases = [
    // [setting, language, text, the lines with errors (at least these, for a source misread)]
    ['auto', 'as85-as', as, [2]],
    ['auto', 'as85', as, { atLeast: [0, 1] }],
    ['auto', 'as85-intel', defb, [0]],
    ['m80', 'as85-intel', defb, []],
    ['m80', 'as85', defb, []],
    ['intel', 'as85-as', as, [2]],
  ];
  for (const [index, [dialect, languageId, text, expected]] of cases.entries()) {
    const { child, exited } = start(t);
    const { connection, nextDiagnostics } = connect(child);
    await initialized(connection, { dialect });
    const shown = nextDiagnostics();
    const document = `file:///home/student/case${index}.asm`;
    await connection.sendNotification(DidOpenTextDocumentNotification.type, { textDocument: { uri: document, languageId, version: 1, text } });
    const errors = (await shown).diagnostics.filter((d) => d.severity === 1);
    const lines = errors.map((d) => d.range.start.line);
    const what = `${languageId} under the setting ${dialect}: errors on ${JSON.stringify(lines)}`;
    if (Array.isArray(expected)) assert.deepEqual(lines, expected, what);
    else assert.ok(expected.atLeast.every((line) => lines.includes(line)), what);
    await connection.sendRequest(ShutdownRequest.type);
    await connection.sendNotification(ExitNotification.type);
    assert.equal(await exited, 0);
    connection.dispose();
  }
});

// Raw bytes, as a faulty client may send them; replies parsed by hand.
function frame(body) {
  const bytes = Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`), bytes]);
}

function replies(child) {
  let buffer = Buffer.alloc(0);
  const messages = [];
  child.stdout.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) return;
      messages.push(JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString()));
      buffer = buffer.subarray(end + 4 + length);
    }
  });
  return messages;
}

test('malformed and out-of-order messages are answered, and the server goes on', { skip }, async (t) => {
  const { child, exited } = start(t);
  const messages = replies(child);
  const send = (body) => child.stdin.write(frame(body));
  send({ jsonrpc: '2.0', id: 1, method: 'textDocument/hover', params: at(0, 0) });  // before initialize
  send({ jsonrpc: '2.0', id: 2, method: 'initialize', params: { capabilities: {} } });
  send('{"jsonrpc":"2.0","id":3,"method":"initia');                                   // not JSON
  child.stdin.write('Content-Length: twelve\r\n\r\n');                                 // no length
  send({ jsonrpc: '2.0', id: 4, method: 'textDocument/formatting', params: {} });      // not offered
  send({ jsonrpc: '2.0', id: 5, method: 'textDocument/hover', params: { textDocument: { uri } } });  // no such document
  send({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id: 5 } });              // needs no answer
  send({ jsonrpc: '2.0', id: 6, method: 'shutdown' });
  send({ jsonrpc: '2.0', id: 7, method: 'textDocument/hover', params: at(0, 0) });     // after shutdown
  send({ jsonrpc: '2.0', method: 'exit' });
  assert.equal(await exited, 0);
  const answers = messages.map((m) => [m.id, m.error?.code ?? 'result']);
  assert.deepEqual(answers, [[1, -32002], [2, 'result'], [null, -32700], [null, -32700], [4, -32601], [5, -32602], [6, 'result'], [7, -32600]]);
});

test('a client that vanishes in the middle of a request leaves the server to exit by itself', { skip }, async (t) => {
  const { child, exited } = start(t);
  const messages = replies(child);
  child.stdin.write(frame({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } }));
  child.stdin.write(frame({ jsonrpc: '2.0', method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'as85', version: 1, text: example } } }));
  child.stdin.end('Content-Length: 400\r\n\r\n{"jsonrpc":"2.0","id":2,"method":"textDocument/hover"');
  const code = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve('still running after 5 s'), 5000))]);
  if (code !== 1) child.kill();
  assert.equal(code, 1, 'no shutdown came first, so the status is 1');
  assert.equal(messages[0].id, 1);
});
