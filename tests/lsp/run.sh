#!/usr/bin/env bash
# live --lsp under a real editor's client: Neovim, headless, on a copy of the default content.
#   tests/lsp/run.sh BUILD_DIR
# Skips (code 77) where Neovim is not installed.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v nvim >/dev/null || { echo "nvim is not installed: skipped"; exit 77; }
for f in brumtolin.plg brumtolin.dat; do
  [[ -f $build/$f ]] || { echo "$build/$f is missing: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/brumtolin.plg" "$build/brumtolin.dat" "$work/"
# Neovim writes its state (shada, logs) under XDG folders: kept in the temporary folder.
export XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export BRUM_LIVE=$build/live BRUM_DIR=$work
timeout 60 nvim --headless --clean -n -c "luafile $here/neovim_client.lua" 2>&1 | tee "$work/out.txt"
code=${PIPESTATUS[0]}
grep -q '^FAIL' "$work/out.txt" && exit 1
exit "$code"
