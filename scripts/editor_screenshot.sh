#!/usr/bin/env bash
# The README's picture of the editor: Neovim in an xterm on Xvfb, with the
# plug-in of editors/neovim, opens examples/traps.txt through `tamblo lsp`
# and shows the diagnostics and the hover on 延时.
# Usage: editor_screenshot.sh TAMBLO OUT.png   (needs nvim, xterm, Xvfb, ImageMagick's import)
set -euo pipefail
tool=$(realpath "$1") out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
for cmd in nvim xterm Xvfb import; do
  command -v "$cmd" >/dev/null || { echo "editor_screenshot: $cmd is missing (apt-get install neovim xterm xvfb imagemagick)" >&2; exit 1; }
done
work=$(mktemp -d)
display=:$((60 + RANDOM % 200))
Xvfb "$display" -screen 0 1180x640x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [[ -n ${term:-} ]] && kill "$term" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1
cp "$root/examples/traps.txt" "$work/traps.txt"
cat >"$work/init.lua" <<LUA
vim.opt.runtimepath:prepend('$root/editors/neovim')
vim.o.fileencodings = 'ucs-bom,utf-8,cp936'
vim.o.number = true
vim.o.signcolumn = 'yes'
vim.cmd('highlight NormalFloat guibg=#303030 ctermbg=236')
require('tamblo').setup({ cmd = { '$tool', 'lsp' } })
vim.lsp.handlers['textDocument/hover'] = vim.lsp.with(vim.lsp.handlers.hover,
  { border = 'rounded', max_width = 92, max_height = 15 })
vim.api.nvim_create_autocmd('VimEnter', { callback = function()
  vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 50)
  vim.api.nvim_win_set_cursor(0, { 5, 0 })
  vim.lsp.buf.hover()
end })
LUA
cd "$work"
HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work \
  xterm -display "$display" -geometry 118x30+0+0 -fa 'WenQuanYi Micro Hei Mono' -fs 13 -bg '#1c1c1c' -fg '#d0d0d0' \
  -e nvim -n -u "$work/init.lua" traps.txt &
term=$!
sleep 6
import -display "$display" -window root "$out"
echo "editor_screenshot: wrote $out"
