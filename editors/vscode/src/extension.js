// The editor's side of as85: the language client that starts as85lsp on
// every as85, Intel-style and AS source, the debugger that starts as85sim as a
// debug adapter, and a command that assembles the file in the editor. The
// grammars, snippets and language settings are in the manifest alone.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const { languageServer, debugAdapter, assembler, completeLaunch } = require('./settings');

const Languages = ['as85', 'as85-intel', 'as85-as'];

let client;

function settings() {
  return vscode.workspace.getConfiguration('as85');
}

function activeSource() {
  const document = vscode.window.activeTextEditor?.document;
  return document && Languages.includes(document.languageId) && document.uri.scheme === 'file' ? document.uri.fsPath : undefined;
}

async function startClient() {
  const server = languageServer(settings());
  client = new LanguageClient(
    'as85',
    'as85 language server',
    { command: server.command, args: server.args },
    {
      documentSelector: Languages.flatMap((language) => [
        { scheme: 'file', language },
        { scheme: 'untitled', language },
      ]),
      initializationOptions: server.initializationOptions,
      synchronize: { configurationSection: 'as85' },
    },
  );
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    vscode.window.showWarningMessage(
      `as85: the language server "${server.command}" did not start (${error.message}). ` +
        'Highlighting and the debugger still work; set "as85.server.path" to the program as85lsp.',
    );
  }
}

async function stopClient() {
  if (client) await client.stop();
  client = undefined;
}

async function assembleActiveFile() {
  const file = activeSource();
  if (!file) {
    vscode.window.showInformationMessage('as85: open an as85 source (saved to a file) to assemble it.');
    return;
  }
  await vscode.window.activeTextEditor.document.save();
  const run = assembler(settings(), file);
  const task = new vscode.Task(
    { type: 'as85', file },
    vscode.TaskScope.Workspace,
    'assemble',
    'as85',
    new vscode.ProcessExecution(run.command, run.args, { cwd: run.cwd }),
  );
  await vscode.tasks.executeTask(task);
}

async function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('as85', {
      createDebugAdapterDescriptor() {
        const adapter = debugAdapter(settings());
        return new vscode.DebugAdapterExecutable(adapter.command, adapter.args);
      },
    }),
    vscode.debug.registerDebugConfigurationProvider('as85', {
      resolveDebugConfiguration(folder, launch) {
        const result = completeLaunch(launch, settings(), activeSource());
        if (result.error) {
          vscode.window.showErrorMessage(`as85: ${result.error}`);
          return undefined;
        }
        return result.launch;
      },
    }),
    vscode.commands.registerCommand('as85.assemble', assembleActiveFile),
    vscode.commands.registerCommand('as85.restartServer', async () => {
      await stopClient();
      await startClient();
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('as85.server.path')) {
        await stopClient();
        await startClient();
      }
    }),
  );
  await startClient();
}

function deactivate() {
  return stopClient();
}

module.exports = { activate, deactivate };
