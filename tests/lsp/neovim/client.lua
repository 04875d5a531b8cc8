-- Neovim's own LSP client on a source, set up as editors/neovim/as85.lua
-- tells users to: loads that file (AS85_SETUP), opens the file named by
-- AS85_SOURCE, waits for the server's diagnostics, asks for a hover, a
-- definition and a rename, applies the rename, edits the buffer, and prints
-- what the editor received, a line per fact, for tests/lsp/neovim.test.mjs
-- to check.
-- The setup file names the server by $AS85LSP when it is not on the PATH.
local out = function(...) io.stdout:write(table.concat({ ... }, ' ') .. '\n') end

vim.cmd('luafile ' .. vim.fn.fnameescape(os.getenv('AS85_SETUP')))
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('AS85_SOURCE')))
local buf = vim.api.nvim_get_current_buf()
local client
vim.wait(5000, function()
  for _, attached in pairs(vim.lsp.buf_get_clients(buf)) do client = attached end
  return client ~= nil
end, 20)
if client == nil then
  out('no client attached: filetype', vim.bo.filetype)
  vim.cmd('cq!')
end

local function finish(status)
  if client then client.stop() end
  vim.wait(1000, function() return client == nil or client.is_stopped() end, 20)
  vim.cmd(status == 0 and 'qa!' or 'cq!')
end

if not vim.wait(5000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  out('no diagnostics within 5 s')
  finish(1)
end
for _, d in ipairs(vim.diagnostic.get(buf)) do
  out('diagnostic', d.lnum, d.message)
end

-- The first line that starts with text, and the column of word in it (both from 0).
local function find(text, word)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if line:sub(1, #text) == text then return i - 1, line:find(word, 1, true) - 1 end
  end
end

local function at(line, col)
  return { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = col } }
end

local line, col = find('        CALL MUL16', 'MUL16')
local hover = client.request_sync('textDocument/hover', at(line, col), 5000, buf)
out('hover', (hover.result.contents.value:gsub('\n.*', '')))
hover = client.request_sync('textDocument/hover', at(line, 9), 5000, buf)
out('hover', (hover.result.contents.value:match('| `CALL address` [^\n]*')))

local definition = client.request_sync('textDocument/definition', at(line, col), 5000, buf)
for _, location in ipairs(definition.result) do
  out('definition', location.range.start.line, location.range.start.character)
end

line, col = find('        JNZ NEXT', 'NEXT')
local rename = client.request_sync('textDocument/rename', vim.tbl_extend('force', at(line, col), { newName = 'BIT' }), 5000, buf)
vim.lsp.util.apply_workspace_edit(rename.result, client.offset_encoding)
for i, text in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
  if text:find('BIT', 1, true) then out('renamed', i - 1, text) end
end
local refused = client.request_sync('textDocument/rename', vim.tbl_extend('force', at(line, col), { newName = 'SKIP' }), 5000, buf)
out('refused', refused.err and refused.err.message or 'no error')

-- Edits as a user makes them, which Neovim sends as ranges in UTF-16 units:
-- a line on top, a comment with e-acute (2 bytes, 1 unit) and a G clef (4
-- bytes, 2 units) and MOV M,M after it; the comment cut off (8 bytes, 5
-- units), leaving MOV M,M (H) in column 0; MVI's byte made right again.
local comment = '; \195\169\240\157\132\158'
vim.api.nvim_buf_set_lines(buf, 0, 0, false, { comment .. 'MOV M,M' })
vim.api.nvim_buf_set_text(buf, 0, 0, 0, #comment, {})
line, col = find('        MVI A,100H', '100H')
vim.api.nvim_buf_set_text(buf, line, col, line, col + 4, { '10.' })
vim.wait(5000, function()
  local now = vim.diagnostic.get(buf)
  return #now == 1 and now[1].lnum == 0
end, 20)
for _, d in ipairs(vim.diagnostic.get(buf)) do
  out('after edits', d.lnum, d.message)
end
finish(0)
