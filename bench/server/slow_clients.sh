#!/usr/bin/env bash
# Slow-client benchmark: lumitrove-server on SQLite with 10,000 seeded designs; wrk's 32
# normal clients ask for list pages, first alone, then while 1,000 connections trickle a
# request one byte a second (bench/server/trickle.py). Prints the normal clients' requests per
# second and p99 in both runs, and their ratios. Loopback only, about half a minute.
#   bench/server/slow_clients.sh BUILD_DIR
# BENCH_SERVER_BIN names another server binary to measure (an older build, for comparison).
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-build}"
[ -x "$server_bin" ] || { echo "no $server_bin: build the lumitrove-server target first" >&2; exit 1; }
for tool in wrk python3 curl; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
DURATION=${BENCH_DURATION:-10s}
SLOW=${BENCH_SLOW:-1000}
CONNECTIONS=${BENCH_CONNECTIONS:-32}
DESIGNS=${BENCH_DESIGNS:-10000}
PORT=${BENCH_SERVER_PORT:-18872}
ulimit -n 8192 2>/dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d /tmp/lumi-bench-slow.XXXXXX)
server_pid="" trickle_pid=""
cleanup() {
  [ -n "$trickle_pid" ] && kill "$trickle_pid" 2>/dev/null && wait "$trickle_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The shipped settings, with limits that let one loopback address play every client: the
# benchmark measures the HTTP layer holding 1,000 slow connections, not the caps refusing them.
python3 - "$root/config/settings.json" "$work/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"].update({"accessLog": "", "maxConnectionsPerAddress": 100000, "addressBurst": 10**9,
                    "addressPerMinute": 10**9, "deviceBurst": 10**9, "devicePerMinute": 10**9})
json.dump(s, open(sys.argv[2], "w"))
PY
check_key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checkKey"])' "$work/settings.json")
"$server_bin" admin seed --designs "$DESIGNS" --jewels 20 --db "sqlite:$work/bench.db" --settings "$work/settings.json" >&2
"$server_bin" --db "sqlite:$work/bench.db" --settings "$work/settings.json" --listen "127.0.0.1:$PORT" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$PORT/" && break; sleep 0.1; done

kill -0 "$server_pid" 2>/dev/null || { echo "the server did not start: $(cat "$work/server.log")" >&2; exit 1; }
reply=$(curl -s -X POST -d 'uuid=&osInfo=bench&sendtime=0&OS=20' "http://127.0.0.1:$PORT/tiara/app_init.php")
uuid=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uuid"])' "$reply") ||
  { echo "registration failed: $reply $(cat "$work/server.log")" >&2; exit 1; }
now=$(date +%s)
sig=$(printf '%s%s%s' "$now" "$uuid" "$check_key" | md5sum | cut -d' ' -f1)
post_lua "$work/list.lua" "uuid=$uuid&chkKey=$sig&sendtime=$now&PAGEITEMCNT=6&pageCnt=1&selectMode=4"
run_wrk() { wrk -t4 -c"$CONNECTIONS" -d"$DURATION" -s "$work/list.lua" "http://127.0.0.1:$PORT/tiara/app_getDataListTiara.php" |
  awk '/^RESULT/ {print $2, $3, $4, $5}'; }

echo "== warming up" >&2
wrk -t4 -c"$CONNECTIONS" -d3s -s "$work/list.lua" "http://127.0.0.1:$PORT/tiara/app_getDataListTiara.php" >/dev/null
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status"; }
threads() { awk '/^Threads/ {print $2}' "/proc/$server_pid/status"; }
echo "== $CONNECTIONS normal clients alone, $DURATION" >&2
read -r base_rps base_p99 base_non2xx base_err < <(run_wrk)
base_rss=$(rss_kib) base_threads=$(threads)

echo "== opening $SLOW trickling connections" >&2
python3 "$root/bench/server/trickle.py" "$PORT" "$SLOW" >"$work/trickle.out" &
trickle_pid=$!
for _ in $(seq 1 300); do grep -q ready "$work/trickle.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/trickle.out" || { echo "the trickling connections did not all connect" >&2; exit 1; }
echo "== $CONNECTIONS normal clients with $SLOW trickling, $DURATION" >&2
read -r slow_rps slow_p99 slow_non2xx slow_err < <(run_wrk)
slow_rss=$(rss_kib) slow_threads=$(threads)
kill "$trickle_pid"; wait "$trickle_pid" 2>/dev/null || true; trickle_pid=""

echo
echo "lumitrove-server slow-client benchmark: SQLite, $DESIGNS designs, list pages, wrk -t4 -c$CONNECTIONS -d$DURATION, loopback"
printf '%-26s %10s %9s %7s %7s\n' run req/s p99_ms non2xx sockerr
printf '%-26s %10s %9s %7s %7s\n' "alone" "$base_rps" "$base_p99" "$base_non2xx" "$base_err"
printf '%-26s %10s %9s %7s %7s\n' "with $SLOW trickling" "$slow_rps" "$slow_p99" "$slow_non2xx" "$slow_err"
grep trickle: "$work/trickle.out" || true
echo "server: $((base_rss / 1024)) MiB and $base_threads threads alone, $((slow_rss / 1024)) MiB and $slow_threads threads with $SLOW trickling"
python3 -c "import sys; b, s, bp, sp = map(float, sys.argv[1:]); print('with the trickling connections: %.1f%% of the requests per second, p99 %.2fx' % (100 * s / b, sp / bp))" \
  "$base_rps" "$slow_rps" "$base_p99" "$slow_p99"
