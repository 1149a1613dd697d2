// The extension's own code with the editor's API replaced by a recorder:
// activation starts `tamblo lsp` for scripts, with the link base of the
// packaged reference, and registers exactly the commands package.json
// contributes; each command saves the script and runs the tool on it in
// a terminal, its path quoted for the shell.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const Module = require('node:module');
const path = require('node:path');

function load(settings) {
  const seen = { commands: {}, clients: [], sent: [], saved: 0, started: 0 };
  const editor = {
    document: {
      languageId: 'tamblo',
      isDirty: true,
      uri: { fsPath: "/home/作者/my 'scripts'/演示.txt" },
      save: async () => ((seen.saved += 1), true),
    },
  };
  const vscode = {
    Uri: { file: (p) => ({ toString: () => `file://${p}`, fsPath: p }) },
    workspace: { getConfiguration: () => ({ get: (key) => settings[key] }) },
    window: {
      activeTextEditor: editor,
      terminals: [],
      createTerminal: (name) => ({ name, show() {}, sendText: (t) => seen.sent.push(t) }),
      showWarningMessage: (m) => seen.sent.push(`warning: ${m}`),
      showSaveDialog: async () => ({ fsPath: '/tmp/out.exe' }),
    },
    commands: { registerCommand: (id, fn) => ((seen.commands[id] = fn), { dispose() {} }) },
  };
  class LanguageClient {
    constructor(id, name, server, client) {
      seen.clients.push({ id, server, client });
    }
    start() {
      seen.started += 1;
    }
    stop() {}
  }
  const original = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return { LanguageClient };
    return original.call(this, request, ...rest);
  };
  try {
    delete require.cache[require.resolve('../extension.js')];
    const extension = require('../extension.js');
    extension.activate({ extensionPath: '/ext', subscriptions: [] });
  } finally {
    Module._load = original;
  }
  return seen;
}

test('activation starts the server for scripts and registers the contributed commands', () => {
  const seen = load({ path: '/opt/tamblo/bin/tamblo' });
  assert.strictEqual(seen.started, 1);
  const [{ server, client }] = seen.clients;
  assert.deepStrictEqual(server, { command: '/opt/tamblo/bin/tamblo', args: ['lsp'] });
  assert.deepStrictEqual(client.documentSelector, [{ language: 'tamblo' }]);
  assert.strictEqual(client.initializationOptions.referenceUrl, `file://${path.join('/ext', 'reference.md')}#`);
  const contributed = require('../package.json').contributes.commands.map((c) => c.command).sort();
  assert.deepStrictEqual(Object.keys(seen.commands).sort(), contributed);
});

test('the commands save the script and run the tool on it in a terminal', async () => {
  const seen = load({});
  const file = "'/home/作者/my '\\''scripts'\\''/演示.txt'";
  await seen.commands['tamblo.check']();
  await seen.commands['tamblo.sim']();
  await seen.commands['tamblo.pack']();
  assert.deepStrictEqual(seen.sent, [
    `'tamblo' check ${file}`,
    `'tamblo' sim ${file}`,
    `'tamblo' pack ${file} -o '/tmp/out.exe'`,
  ]);
  assert.strictEqual(seen.saved, 3);
});
