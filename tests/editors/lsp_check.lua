-- Run by run.sh after the Neovim set-up of docs/editors.md has been loaded and a .plg file opened:
-- the set-up must have started the server (fake_server.py) and handed it the file, within 10
-- seconds. Ends Neovim with code 0, or 1 after saying what the server got.
local log = os.getenv("FAKE_LSP_LOG")
local uri = vim.uri_from_bufnr(0)
local function opened()
  return vim.fn.filereadable(log) == 1 and vim.tbl_contains(vim.fn.readfile(log), "textDocument/didOpen " .. uri)
end
if vim.wait(10000, opened, 50) then
  vim.cmd("qall!")
end
local got = vim.fn.filereadable(log) == 1 and table.concat(vim.fn.readfile(log), ", ") or "nothing"
vim.fn.writefile({ "FAIL: the server was not handed " .. uri .. "; it got: " .. got }, "/dev/stderr")
vim.cmd("cquit 1")
