-- Tamblo scripts in Neovim (0.7 or later): a file whose first line is a
-- header, [启动热键]<停止热键>, is a script (filetype tamblo), and each
-- script is attached to one `tamblo lsp` started for the session.
-- Use: put this folder on 'runtimepath' and call require('tamblo').setup().
local M = {}

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'tamblo', 'lsp' }
  local client_id
  local group = vim.api.nvim_create_augroup('tamblo', { clear = true })
  vim.api.nvim_create_autocmd({ 'BufReadPost', 'BufNewFile' }, {
    group = group,
    pattern = { '*.txt', '*.tamblo' },
    callback = function(args)
      local first = vim.api.nvim_buf_get_lines(args.buf, 0, 1, false)[1] or ''
      if args.file:match('%.tamblo$') or first:match('^%[[^%]]*%]<[^>]*>%s*$') then
        vim.bo[args.buf].filetype = 'tamblo'
      end
    end,
  })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'tamblo',
    callback = function(args)
      vim.bo[args.buf].commentstring = '//%s'
      if not client_id or not vim.lsp.get_client_by_id(client_id) then
        client_id = vim.lsp.start_client({ name = 'tamblo', cmd = cmd, root_dir = vim.fn.getcwd() })
      end
      if client_id then vim.lsp.buf_attach_client(args.buf, client_id) end
    end,
  })
end

return M
