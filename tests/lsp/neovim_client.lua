-- Neovim's own language client (vim.lsp, as shipped with Debian's neovim) driving live --lsp
-- on a copy of the default content, run headless by tests/lsp/run.sh ("luafile" of this file)
-- with the environment BRUM_LIVE (the server program) and BRUM_DIR (the folder with the script
-- and the archive). Each step prints one line; a failed check prints "FAIL: ..." and
-- ends Neovim with code 1, success with 0. Round trips are timed and printed in milliseconds.
local live, dir = os.getenv('BRUM_LIVE'), os.getenv('BRUM_DIR')
local script = dir .. '/brumtolin.plg'

local function finish(code)
  io.stdout:flush()
  vim.cmd((code == 0 and 'qall!') or 'cquit! 1')
end

local function check(ok, what)
  if not ok then
    io.stdout:write('FAIL: ' .. what .. '\n')
    finish(1)
    error('stop')
  end
  io.stdout:write('ok: ' .. what .. '\n')
end

local published = 0
local handlers = {
  ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
    published = published + 1
    vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
  end,
}

local function run()
  vim.cmd('edit ' .. vim.fn.fnameescape(script))
  local buf = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'brumtolin', cmd = { live, '--lsp' }, root_dir = dir, handlers = handlers })
  check(id ~= nil, 'the client starts the server')
  vim.lsp.buf_attach_client(buf, id)
  check(vim.wait(10000, function() return published > 0 end, 10), 'diagnostics arrive for the opened script')
  check(#vim.diagnostic.get(buf) == 0, 'the default script has no diagnostics')

  -- A statement with a misspelt parameter, after the header of scene02.plg.
  local header = vim.fn.search('^scene02.plg {', 'w')
  check(header > 0, 'the script has scene02.plg')
  local before = published
  vim.api.nvim_buf_set_lines(buf, header, header, false, { 'fx = mixer(in=x,intt=3);' })
  local line = header  -- 0-based line of the new statement
  local found
  check(vim.wait(10000, function()
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      if d.message:find("did you mean 'int'", 1, true) then found = d end
    end
    return found ~= nil
  end, 10), 'the misspelt parameter is warned about')
  check(found.severity == vim.diagnostic.severity.WARN, 'it is a warning')
  check(found.message == "mixer has no parameter 'intt'; did you mean 'int'?", 'with the name check\'s words')
  check(found.lnum == line and found.col == 16 and found.end_lnum == line and found.end_col == 20,
        string.format('at the name: line %d, columns %d-%d', found.lnum, found.col, found.end_col))
  check(published > before, 'a change publishes again')

  local function timed(method, params)
    local start = vim.loop.hrtime()
    local replies = vim.lsp.buf_request_sync(buf, method, params, 5000)
    local ms = (vim.loop.hrtime() - start) / 1e6
    io.stdout:write(string.format('time: %s %.2f ms\n', method, ms))
    local reply = replies and replies[id]
    return reply and reply.result, ms
  end

  -- Completion inside "mixer(": the mixer's parameters with their meanings.
  vim.api.nvim_buf_set_lines(buf, line + 1, line + 1, false, { 'fy = mixer(' })
  local completion = timed('textDocument/completion',
    { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line + 1, character = 11 } })
  local labels, meaning = {}, ''
  for _, item in ipairs((completion and (completion.items or completion)) or {}) do
    table.insert(labels, item.label)
    if item.label == 'op' then meaning = item.documentation and item.documentation.value or '' end
  end
  check(table.concat(labels, ',') == 'in,tex,bump,op,int', 'completion lists the mixer\'s parameters: ' .. table.concat(labels, ','))
  check(meaning:find('the operation', 1, true) ~= nil, 'with their meanings')
  vim.api.nvim_buf_set_lines(buf, line + 1, line + 2, false, {})

  -- Hover on the type name.
  local hover = timed('textDocument/hover',
    { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = 6 } })
  check(hover and hover.contents.value:find('**mixer**', 1, true) ~= nil, 'hover shows the type')

  -- Go to the definition of a label: from "tex=p1" to the statement "p1 = texture(...)".
  local use = vim.fn.search('shift(tex=p1', 'w')
  check(use > 0, 'the script has a use of p1')
  vim.api.nvim_win_set_cursor(0, { use, vim.fn.col('.') - 1 + #'shift(tex=' })
  local start = vim.loop.hrtime()
  vim.lsp.buf.definition()
  check(vim.wait(5000, function() return vim.fn.getline('.'):find('^p1 = texture') ~= nil end, 5),
        'go to definition lands on the label\'s statement')
  io.stdout:write(string.format('time: textDocument/definition (to the jump) %.2f ms\n', (vim.loop.hrtime() - start) / 1e6))
  local cursor = vim.api.nvim_win_get_cursor(0)
  check(cursor[2] == 0, 'on its label')

  local symbols = timed('textDocument/documentSymbol', { textDocument = { uri = vim.uri_from_bufnr(buf) } })
  check(symbols and #symbols >= 12, 'the outline holds the sections')

  vim.lsp.stop_client(id)
  vim.wait(3000, function() return vim.lsp.get_client_by_id(id) == nil end, 10)
  finish(0)
end

local ok, err = pcall(run)
if not ok and err ~= 'stop' and not tostring(err):find('stop') then
  io.stdout:write('FAIL: ' .. tostring(err) .. '\n')
  finish(1)
end
