-- Neovim's own language client, headless, against `tamblo lsp`: it opens a
-- script, waits for the diagnostics, asks for hover, completion and the
-- definition of a label, and writes what it got to $OUT, one fact a line,
-- for nvim_lsp_test.sh to compare with `tamblo check`. Any failure to get
-- an answer ends Neovim with status 1.
local tool, script, out = os.getenv('TAMBLO_TOOL'), os.getenv('SCRIPT'), os.getenv('OUT')
local report = io.open(out, 'w')
local function say(...) report:write(table.concat({...}, ' '), '\n') end
local function fail(why)
  say('FAIL', why)
  report:close()
  vim.cmd('cquit 1')
end

-- Code page 936 files are read as such; the client sends the text as UTF-8.
vim.o.fileencodings = 'ucs-bom,utf-8,cp936'
vim.cmd('edit ' .. vim.fn.fnameescape(script))
local buf = vim.api.nvim_get_current_buf()
say('fileencoding', vim.bo[buf].fileencoding ~= '' and vim.bo[buf].fileencoding or 'utf-8')
local id = vim.lsp.start_client({ name = 'tamblo', cmd = { tool, 'lsp' }, root_dir = vim.fn.getcwd() })
if not id then fail('the client did not start') end
vim.lsp.buf_attach_client(buf, id)
if not vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then fail('no diagnostics') end
local client = vim.lsp.get_client_by_id(id)
local diagnostics = vim.diagnostic.get(buf)
table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
for _, d in ipairs(diagnostics) do
  local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code) or '?'
  say('diagnostic', d.lnum + 1, code, d.col, d.end_col)
end

-- The line (1-based) whose text begins with `prefix`, and the cursor after
-- `inside` bytes of it; a request there.
local function line_of(prefix)
  for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if l:sub(1, #prefix) == prefix then return i end
  end
  fail('no line begins with ' .. prefix)
end
local function ask(method, prefix, inside)
  vim.api.nvim_win_set_cursor(0, { line_of(prefix), inside })
  local params = vim.lsp.util.make_position_params()
  local answer = client.request_sync(method, params, 10000, buf)
  if not answer or answer.err then fail(method .. ' got no answer') end
  return answer.result
end

local hover = ask('textDocument/hover', '延时', 0)
if not hover or not hover.contents then fail('no hover on 延时') end
say('hover', (hover.contents.value:match('^### ([^\n]+)')) or '?')

-- The other requests need the lines of the editor fixture (ALL set).
if os.getenv('ALL') ~= '1' then
  client.stop()
  report:close()
  vim.cmd('qall!')
  return
end

local completion = ask('textDocument/completion', '键盘[', #'键盘[')
local items = completion.items or completion
local labels = {}
for _, item in ipairs(items) do labels[#labels + 1] = item.label end
table.sort(labels)
say('completion', #labels, table.concat(labels, ','))

local definition = ask('textDocument/definition', '跳到标签[', #'跳到标签[')
if not definition then fail('no definition') end
vim.lsp.util.jump_to_location(definition[1] or definition, client.offset_encoding)
say('definition', vim.api.nvim_win_get_cursor(0)[1], vim.api.nvim_get_current_line())

client.stop()
report:close()
vim.cmd('qall!')
