#!/usr/bin/env bash
# The editors' colours for scene scripts (dist/editors/):
#   run.sh textmate   the TextMate grammar, tokenized by VS Code's own tokenizer (grammar_test.js;
#                     vscode-textmate and vscode-oniguruma from npm, installed here once)
#   run.sh vim        the Vim/Neovim syntax file, loaded by Neovim (syntax_check.vim)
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
  echo "vim syntax: ok" >&2
  ;;
*) echo "usage: run.sh textmate|vim" >&2; exit 2 ;;
esac
