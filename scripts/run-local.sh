#!/usr/bin/env bash
# Starts lumitrove-server on SQLite in server-data/ and opens the app against it.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/server-data"
"$root/$build/server/lumitrove-server" --settings "$root/config/settings.json" \
  --db "sqlite:$root/server-data/lumitrove.db" --listen 127.0.0.1:8765 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
"$root/$build/lumitrove" --settings "$root/config/settings.json" --server http://127.0.0.1:8765/tiara/
