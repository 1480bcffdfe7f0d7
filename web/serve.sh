#!/usr/bin/env bash
# Serves build-web/ on 127.0.0.1 (port 8640, or the first argument; another address as the
# second) and prints the address. Browsers keep the page for offline visits (its service
# worker) and offer to install it only from https or from this machine (127.0.0.1,
# localhost): served to other machines over plain http, it plays but online only.
set -euo pipefail
cd "$(dirname "$0")/../build-web"
port=${1:-8640}
address=${2:-127.0.0.1}
echo "http://$address:$port/"
exec python3 -m http.server --bind "$address" "$port"
