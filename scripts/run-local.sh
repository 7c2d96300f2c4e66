#!/usr/bin/env bash
# Starts lumitrove-server on SQLite in server-data/ and opens the app against it.
#   scripts/run-local.sh [BUILD_DIR] [PORT]     (make run PORT=8765)
# The port must be free on 127.0.0.1; the app opens only once the server answers there.
# LUMI_RUN_DATA names the server's data folder (default server-data/ in the repository).
# When the browser app has been built (make web), the server serves it too, on every address
# of this machine, and the address a phone on the same network opens is printed.
set -euo pipefail
build=${1:-build}
port=${2:-8765}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
case "$port" in
  ''|*[!0-9]*) echo "run-local: PORT must be a number from 1 to 65535, not '$port'" >&2; exit 2 ;;
esac
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run-local: PORT must be a number from 1 to 65535, not '$port'" >&2
  exit 2
fi
# Something already listening would take the app's requests, or stop the server binding.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run-local: port $port on 127.0.0.1 is already taken by another program; choose another, e.g. make run PORT=$((port + 1))" >&2
  exit 1
fi
data=${LUMI_RUN_DATA:-$root/server-data}
mkdir -p "$data"
site="$root/build-web/site"
listen="127.0.0.1:$port"
web=()
if [ -f "$site/index.html" ]; then
  listen="0.0.0.0:$port"
  web=(--web "$site")
fi
"$build/server/lumitrove-server" --settings "$root/config/settings.json" \
  --db "sqlite:$data/lumitrove.db" --listen "$listen" "${web[@]}" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
# Any HTTP answer means the server is up; give it ten seconds.
deadline=$((SECONDS + 10))
until [ "$(curl -s -o /dev/null -m 1 -w '%{http_code}' "http://127.0.0.1:$port/" || true)" != "000" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    wait "$server" || true
    echo "run-local: the server stopped before it answered on port $port (see its messages above)" >&2
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "run-local: the server did not answer on 127.0.0.1:$port within 10 seconds" >&2
    exit 1
  fi
  sleep 0.1
done
echo "run-local: server answering on http://127.0.0.1:$port/"
if [ ${#web[@]} -gt 0 ]; then
  lan=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "run-local: the browser app is at http://127.0.0.1:$port/; a phone on this network opens http://${lan:-<this machine>}:$port/"
  echo "run-local: (over plain HTTP a phone runs it but cannot keep it offline or share: put deploy/nginx in front for HTTPS)"
fi
"$build/lumitrove" --settings "$root/config/settings.json" --server "http://127.0.0.1:$port/tiara/"
