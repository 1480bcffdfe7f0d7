#!/usr/bin/env bash
# The editors' colours for scene scripts (dist/editors/):
#   run.sh textmate   the TextMate grammar, tokenized by VS Code's own tokenizer (grammar_test.js;
#                     vscode-textmate and vscode-oniguruma from npm, installed here once)
#   run.sh vim        the Vim/Neovim syntax file, loaded by Neovim (syntax_check.vim), and the
#                     manual's Neovim set-up of the language server (lsp_check.lua)
# Ends with 77 (skipped) when the tool a check needs is not installed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
skip() { echo "SKIP: $*" >&2; exit 77; }
case "${1:-}" in
textmate)
  command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
  cd "$here"
  # Installed once from the lock file; afterwards the test runs without a network.
  if [[ ! -d node_modules/vscode-textmate || ! -d node_modules/vscode-oniguruma ]]; then
    npm ci --no-audit --no-fund --silent >/dev/null 2>&1 || skip "npm ci could not install the tokenizer"
  fi
  exec node grammar_test.js "$root"
  ;;
vim)
  command -v nvim >/dev/null || skip "nvim is not installed"
  work=$(mktemp -d /tmp/brumvim.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  # Without a terminal and without any user set-up: only the project's files on the runtime path.
  timeout 60 nvim --headless -u NONE -i NONE --cmd "set rtp^=$root/dist/editors/nvim" \
    -S "$here/syntax_check.vim" "$work/scene.plg" </dev/null
  # The manual's Lua set-up of the language server, as a scene maker pastes it into init.lua,
  # starts the server for a .plg file: here a stand-in named brumtolin-live that logs what it gets.
  mkdir "$work/bin"
  ln -s "$here/fake_server.py" "$work/bin/brumtolin-live"
  sed -n '/^```lua$/,/^```$/p' "$root/docs/editors.md" | sed '1d;$d' >"$work/init.lua"
  [[ -s "$work/init.lua" ]] || { echo "FAIL: docs/editors.md has no lua block" >&2; exit 1; }
  FAKE_LSP_LOG="$work/log" PATH="$work/bin:$PATH" timeout 60 nvim --headless -u NONE -i NONE \
    --cmd "set rtp^=$root/dist/editors/nvim" -c "filetype on" -c "luafile $work/init.lua" \
    -c "edit $work/scene.plg" -c "luafile $here/lsp_check.lua" </dev/null
  echo "vim syntax and language server set-up: ok" >&2
  ;;
*) echo "usage: run.sh textmate|vim" >&2; exit 2 ;;
esac
