// The grammar, run by the editor's own grammar engine (vscode-textmate on
// vscode-oniguruma) over the examples and every example of the reference:
// the header, comments, labels and end lines are told apart, and each
// statement line's keyword is marked whole, the longest keyword that begins
// the line (键盘鼠标锁定, not 键盘). Statement keywords are read from the
// reference, so a keyword the grammar lacks fails here.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = path.resolve(__dirname, '..', '..', '..');
const grammarPath = path.resolve(__dirname, '..', 'syntaxes', 'tamblo.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.tamblo' ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  return registry.loadGrammar('source.tamblo');
}

// Each line's tokens: [{text, scopes}] for every line of `text`.
function tokenize(grammar, text) {
  let stack = vsctm.INITIAL;
  return text.split(/\r\n|\r|\n/).map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    return {
      line,
      tokens: r.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes })),
    };
  });
}

const reference = fs.readFileSync(path.join(root, 'docs', 'reference.md'), 'utf8');

// The statement keywords: the "### " headings under the "## 语句：" groups.
function statementKeywords() {
  const out = [];
  let inStatements = false;
  for (const line of reference.split('\n')) {
    if (line.startsWith('## ')) inStatements = line.startsWith('## 语句：');
    else if (inStatements && line.startsWith('### ')) out.push(line.slice(4).trim().split(/\s/)[0]);
  }
  return out;
}

// The scripts to read: the examples folder and each ```tamblo block of the reference.
function scripts() {
  const out = [];
  for (const name of fs.readdirSync(path.join(root, 'examples')).filter((n) => n.endsWith('.txt')))
    out.push({ name, text: fs.readFileSync(path.join(root, 'examples', name), 'utf8') });
  const lines = reference.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    if (!lines[i].startsWith('```tamblo')) continue;
    const start = i + 1;
    let j = start;
    while (j < lines.length && !lines[j].startsWith('```')) ++j;
    out.push({ name: `reference.md:${i + 1}`, text: lines.slice(start, j).join('\n') });
    i = j;
  }
  return out;
}

const has = (token, scope) => token.scopes.some((s) => s.startsWith(scope));

test('every statement keyword of the reference is marked whole at the start of a line', async () => {
  const grammar = await loadGrammar();
  const keywords = statementKeywords();
  assert.ok(keywords.length >= 40, `only ${keywords.length} statement keywords read from the reference`);
  for (const keyword of keywords) {
    const [{ tokens }] = tokenize(grammar, `${keyword}[1]`);
    assert.strictEqual(tokens[0].text, keyword, `${keyword}: first token`);
    assert.ok(has(tokens[0], 'keyword.control') || has(tokens[0], 'support.function'), `${keyword}: ${tokens[0].scopes}`);
  }
});

test('the lines of every example are told apart', async () => {
  const grammar = await loadGrammar();
  const keywords = statementKeywords().sort((a, b) => b.length - a.length);
  const all = scripts();
  assert.ok(all.length > 20, `only ${all.length} scripts`);
  for (const { name, text } of all) {
    tokenize(grammar, text).forEach(({ line, tokens }, i) => {
      const where = `${name} line ${i + 1}: ${line}`;
      if (i === 0 && line.startsWith('[')) {
        assert.ok(tokens.every((t) => has(t, 'meta.header')), where);
      } else if (line.startsWith('//')) {
        assert.ok(tokens.every((t) => has(t, 'comment.line')), where);
      } else if (line.startsWith('：')) {
        assert.ok(has(tokens[tokens.length - 1], 'entity.name.label'), where);
      } else if (line === '结束') {
        assert.ok(has(tokens[0], 'keyword.control.end'), where);
      } else if (i > 0) {
        const keyword = keywords.find((k) => line.startsWith(k));
        if (keyword) {
          assert.strictEqual(tokens[0].text, keyword, where);
          assert.ok(has(tokens[0], 'keyword.control') || has(tokens[0], 'support.function'), where);
        } else {
          // A section name or a line that is no statement: nothing marked as a keyword.
          assert.ok(tokens.every((t) => t.scopes.length === 1 || has(t, 'invalid')), `${where}: ${JSON.stringify(tokens)}`);
        }
      }
    });
  }
});

test('arguments, colours, labels and traps get their scopes', async () => {
  const grammar = await loadGrammar();
  const cases = [
    // [line, piece, scope] on the second line of a two-line text (the first is a header).
    ['键盘[ESCAPE]单击', 'ESCAPE', 'string.unquoted.argument'],
    ['键盘[ESCAPE]单击', '单击', 'keyword.other.word'],
    ['延时[500]毫秒', '500', 'constant.numeric'],
    ['延时[500]毫秒', '毫秒', 'keyword.other.word'],
    ['当<符合条件>点坐标(X10Y20){0000FF}跳到标签[开始]', '0000FF', 'constant.other.colour'],
    ['当<符合条件>点坐标(X10Y20){0000ff}跳到标签[开始]', '0000ff', 'invalid.illegal.colour'],
    ['当<符合条件>点坐标(X10Y20){0000FF}跳到标签[开始]', '符合条件', 'keyword.operator.sense'],
    ['当<符合条件>点坐标(X10Y20){0000FF}跳到标签[开始]', '跳到标签', 'keyword.control.action'],
    ['当<符合条件>点坐标(X10Y20){0000FF}跳到标签[开始]', '点坐标', 'keyword.other.kind'],
    ['鼠标移至[X100Y200]^归位■', '归位', 'entity.name.label'],
    [' 结束', ' 结束', 'invalid.illegal.end'],
    ['结束 ', '结束 ', 'invalid.illegal.end'],
  ];
  for (const [line, piece, scope] of cases) {
    const tokens = tokenize(grammar, `[F5]<F6>\n${line}`)[1].tokens;
    const token = tokens.find((t) => t.text === piece);
    assert.ok(token, `${line}: no token "${piece}" in ${JSON.stringify(tokens.map((t) => t.text))}`);
    assert.ok(has(token, `${scope}.`) || token.scopes.includes(`${scope}.tamblo`), `${line}: "${piece}" is ${token.scopes}`);
  }
  // The header's parts, on line 1 only: the same text further down is no header.
  const [header, later] = tokenize(grammar, '[CTRL+F5]<自启动>\n[CTRL+F5]<自启动>');
  assert.ok(has(header.tokens.find((t) => t.text === 'CTRL'), 'keyword.operator.modifier'));
  assert.ok(has(header.tokens.find((t) => t.text === '自启动'), 'constant.language'));
  assert.ok(later.tokens.every((t) => !has(t, 'meta.header')));
});
