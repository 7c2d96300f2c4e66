#!/usr/bin/env bash
# Rooms: BENCH_ROOMS (100) rooms of 4 people, each sending 10 edits a second (a set of a random
# jewel of a room made holding 5 jewels), over WebSockets on loopback against lumitrove-server
# on SQLite, run with its shipped settings. Rows: the time from one person's send of an edit to
# each other member's receipt of it, p50 and p99 (goal p99 <= 100 ms), and the server's CPU time
# per edit (utime + stime over the measured time / the edits sent in it). The server runs on
# cores 0 to half the machine, bench/room_load on the others (BENCH_SERVE_CORES and
# BENCH_LOAD_CORES choose others).
#   bench/server/rooms.sh BUILD_DIR
# Rows go to $LUMI_BENCH_ROWS (a table of them is printed at the end when run alone).
# BENCH_ROOM_SECONDS (per repeat), BENCH_REPEATS and BENCH_ROOMS shrink or grow the run.
set -euo pipefail
BENCH_SERVER_BIN="" source "$(dirname "$0")/common.sh" "${1:-build}"
load_bin=$build/bench/room_load
[ -x "$load_bin" ] || { echo "no $load_bin: build the room_load target first" >&2; exit 1; }
ROOMS=${BENCH_ROOMS:-100}
MEMBERS=4
RATE=10
SECONDS_EACH=${BENCH_ROOM_SECONDS:-4}
REPEATS=${BENCH_REPEATS:-5}
PORT=${BENCH_ROOMS_PORT:-18876}
ulimit -n 8192 2>/dev/null || ulimit -n "$(ulimit -Hn)"

bench_work_one_server rooms

taskset -c "$SERVE_CORES" "$server_bin" --db "sqlite:$work/rooms.db" --settings "$root/config/settings.json" \
  --listen "127.0.0.1:$PORT" >"$work/access.log" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$PORT/healthz" && break
  sleep 0.1
done
kill -0 "$server_pid" 2>/dev/null || { echo "the server did not start: $(cat "$work/server.log")" >&2; exit 1; }
reply=$(curl -s -X POST -d 'uuid=&osInfo=bench&sendtime=0&OS=20' "http://127.0.0.1:$PORT/tiara/app_init.php")
uuid=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["uuid"])' "$reply") ||
  { echo "registration failed: $reply $(cat "$work/server.log")" >&2; exit 1; }

threads=$((LOAD_COUNT < 4 ? LOAD_COUNT : 4))
echo "== rooms: $ROOMS x $MEMBERS people x $RATE edits/s, server on cores $SERVE_CORES, load on $LOAD_CORES" \
  "($threads threads), $REPEATS x ${SECONDS_EACH}s" >&2
taskset -c "$LOAD_CORES" "$load_bin" --port "$PORT" --uuid "$uuid" --server-pid "$server_pid" --rooms "$ROOMS" \
  --members "$MEMBERS" --rate "$RATE" --jewels 5 --seconds "$SECONDS_EACH" --repeats "$REPEATS" \
  --threads "$threads" >"$work/load.out" 2>"$work/load.err" ||
  { cat "$work/load.out" "$work/load.err" >&2; tail -20 "$work/server.log" >&2; echo "room_load failed" >&2; exit 1; }

python3 - "$work/load.out" "$LUMI_BENCH_ROWS" "$ROOMS x $MEMBERS x $RATE/s" <<'PY'
import json, sys
results = [line.split()[1:] for line in open(sys.argv[1]) if line.startswith("RESULT")]
lost = [int(line.split()[1]) for line in open(sys.argv[1]) if line.startswith("LOST")]
what = sys.argv[3]
rows = [
    {"name": f"rooms: edit to the other members, p50 ({what})", "unit": "ms", "better": "lower", "goal": None,
     "ours": [float(r[0]) for r in results], "baseline": []},
    {"name": f"rooms: edit to the other members, p99 ({what})", "unit": "ms", "better": "lower", "goal": 100,
     "ours": [float(r[1]) for r in results], "baseline": []},
    {"name": f"rooms: server CPU per edit ({what})", "unit": "us", "better": "lower", "goal": None,
     "ours": [float(r[2]) for r in results], "baseline": []},
]
with open(sys.argv[2], "a") as out:
    for row in rows:
        out.write(json.dumps(row) + "\n")
edits = sum(int(r[3]) for r in results)
print(f"rooms: {edits} edits measured, {lost[0] if lost else '?'} receipts lost", file=sys.stderr)
PY

print_own_rows
