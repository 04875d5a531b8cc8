// What the extension starts and with which arguments, from its settings:
// kept apart from the editor's API so that the tests can read it without an
// editor.
'use strict';

const path = require('node:path');

const Cpus = ['8085', '8080'];

function setting(settings, key, fallback) {
  const value = settings.get(key);
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

// The language server runs on standard input and output; the settings it
// reads at start, it is told again whenever one of them changes.
function languageServer(settings) {
  return {
    command: setting(settings, 'server.path', 'as85lsp'),
    args: [],
    initializationOptions: { dialect: setting(settings, 'dialect', 'auto'), cpu: setting(settings, 'cpu', '8085') },
  };
}

function debugAdapter(settings) {
  return { command: setting(settings, 'simulator.path', 'as85sim'), args: ['--dap'] };
}

function assembler(settings, file) {
  return { command: setting(settings, 'assembler.path', 'as85'), args: [path.basename(file)], cwd: path.dirname(file) };
}

// A launch as the adapter takes it: F5 on a source without a launch.json
// runs the file in the editor; the processor and the dialect are the
// settings' unless the launch names them. A launch on a board runs the
// board's processor, and without a program its ROM from reset. Returns a
// message instead when nothing can be run.
function completeLaunch(launch, settings, activeFile) {
  const complete = { ...launch };
  if (!complete.type && !complete.request && !complete.name) {
    if (!activeFile) return { error: 'Open an as85 source to run it, or name one in launch.json ("program").' };
    Object.assign(complete, { type: 'as85', request: 'launch', name: 'Run in the simulator', program: activeFile, stopOnEntry: true });
  }
  if (!complete.program && !complete.board) {
    if (!activeFile) return { error: 'The launch names no "program" and no source is open.' };
    complete.program = activeFile;
  }
  if (complete.board) {
    if (complete.cpu !== undefined) return { error: `"cpu": the board "${complete.board}" names its processor.` };
  } else {
    complete.cpu = String(complete.cpu ?? setting(settings, 'cpu', '8085'));
    if (!Cpus.includes(complete.cpu)) return { error: `"cpu" is ${complete.cpu}; the simulator runs an ${Cpus.join(' or an ')}.` };
  }
  complete.dialect ??= setting(settings, 'dialect', 'auto');
  return { launch: complete };
}

module.exports = { languageServer, debugAdapter, assembler, completeLaunch };
