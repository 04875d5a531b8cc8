-- as85lsp in Neovim's built-in LSP client (Neovim 0.7 or later).
-- Copy this file to ~/.config/nvim/plugin/as85.lua, or `luafile` it from
-- init.lua. as85lsp must be on the PATH, or named by $AS85LSP.
--
-- Sources ending in .asm or .s85 get the filetype as85; one server serves
-- every such buffer. Set dialect to 'intel', 'cpm' or 'm80' to write in that
-- dialect: the buffer is converted on the fly and errors stay on your lines.
local settings = { dialect = 'auto' }

vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  pattern = { '*.asm', '*.s85' },
  callback = function() vim.bo.filetype = 'as85' end,
})

local client_id
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'as85',
  callback = function(args)
    if not client_id or vim.lsp.get_client_by_id(client_id) == nil then
      -- Neovim 0.8 and later may use vim.lsp.start{...} with the same table.
      client_id = vim.lsp.start_client({
        name = 'as85lsp',
        cmd = { os.getenv('AS85LSP') or 'as85lsp' },
        root_dir = vim.fn.getcwd(),
        init_options = settings,
        settings = { as85 = settings },
      })
    end
    vim.lsp.buf_attach_client(args.buf, client_id)
    local map = function(keys, action) vim.keymap.set('n', keys, action, { buffer = args.buf }) end
    map('K', vim.lsp.buf.hover)
    map('gd', vim.lsp.buf.definition)
    map('gr', vim.lsp.buf.references)
    map('<leader>rn', vim.lsp.buf.rename)
    map('<leader>ca', vim.lsp.buf.code_action)  -- Convert to as85, on an Intel-style source
  end,
})
