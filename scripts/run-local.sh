#!/usr/bin/env bash
# Starts lumitrove-server on SQLite in server-data/ and opens the app against it. When the
# browser app has been built (make web), the server serves it too, on every address of this
# machine (LUMI_LISTEN overrides), and the address a phone on the same network opens is printed.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/server-data"
site="$root/build-web/site"
listen=${LUMI_LISTEN:-127.0.0.1:8765}
web=()
if [ -f "$site/index.html" ]; then
  listen=${LUMI_LISTEN:-0.0.0.0:8765}
  web=(--web "$site")
fi
"$root/$build/server/lumitrove-server" --settings "$root/config/settings.json" \
  --db "sqlite:$root/server-data/lumitrove.db" --listen "$listen" "${web[@]}" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
if [ ${#web[@]} -gt 0 ]; then
  port=${listen##*:}
  lan=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "Browser app: http://127.0.0.1:$port/ here; on a phone on this network: http://${lan:-<this machine>}:$port/"
  echo "(over plain HTTP a phone runs it but cannot keep it offline or share: put deploy/nginx in front for HTTPS)"
fi
"$root/$build/lumitrove" --settings "$root/config/settings.json" --server http://127.0.0.1:8765/tiara/
