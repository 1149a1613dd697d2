// The editor side of Tamblo scripts: the language client that starts
// `tamblo lsp`, and the commands that run check, sim and pack on the
// open script in a terminal.
'use strict';
const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function toolPath() {
  return vscode.workspace.getConfiguration('tamblo').get('path') || 'tamblo';
}

// A file path as one argument of the terminal's shell.
function quoted(path) {
  return process.platform === 'win32' ? `"${path}"` : `'${path.replace(/'/g, `'\\''`)}'`;
}

async function runOnScript(command, extra) {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.languageId !== 'tamblo') {
    vscode.window.showWarningMessage('先打开一个 Tamblo 脚本');
    return;
  }
  // The tools read the file, so it is saved first.
  if (editor.document.isDirty && !(await editor.document.save())) return;
  const args = [quoted(editor.document.uri.fsPath), ...(extra || [])];
  const terminal = vscode.window.terminals.find((t) => t.name === 'Tamblo') || vscode.window.createTerminal('Tamblo');
  terminal.show(true);
  terminal.sendText(`${quoted(toolPath())} ${command} ${args.join(' ')}`);
}

function activate(context) {
  const serverOptions = { command: toolPath(), args: ['lsp'] };
  // A finding's link opens its entry in the reference the package carries.
  const reference = vscode.Uri.file(path.join(context.extensionPath, 'reference.md')).toString();
  const clientOptions = {
    documentSelector: [{ language: 'tamblo' }],
    initializationOptions: { referenceUrl: `${reference}#` },
  };
  client = new LanguageClient('tamblo', 'Tamblo', serverOptions, clientOptions);
  client.start();
  context.subscriptions.push(
    vscode.commands.registerCommand('tamblo.check', () => runOnScript('check')),
    vscode.commands.registerCommand('tamblo.sim', () => runOnScript('sim')),
    vscode.commands.registerCommand('tamblo.pack', async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor) return;
      const target = await vscode.window.showSaveDialog({
        defaultUri: vscode.Uri.file(editor.document.uri.fsPath.replace(/\.[^./\\]*$/, '') + '.exe'),
        filters: { 程序: ['exe'] },
      });
      if (target) await runOnScript('pack', ['-o', quoted(target.fsPath)]);
    }),
  );
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
