#!/usr/bin/env bash
# Other clients' likes, registrations and /readyz while a storm of cold pictures runs
# (bench/server/picture_storm.py), against the same requests with no storm, on SQLite with
# BENCH_DESIGNS seeded designs. The server runs as shipped (its settings file, the access log
# on) on cores 0 to half the machine; the load generators on the others (BENCH_SERVE_CORES and
# BENCH_LOAD_CORES choose others).
#   bench/server/picture_storm.sh BUILD_DIR
# Rows go to $LUMI_BENCH_ROWS (a table of them is printed at the end when run alone).
# BENCH_STORM_SECONDS (per phase), BENCH_REPEATS, BENCH_DESIGNS shrink or grow the run.
set -euo pipefail
BENCH_SERVER_BIN="" source "$(dirname "$0")/common.sh" "${1:-build}"
SECONDS_EACH=${BENCH_STORM_SECONDS:-4}
REPEATS=${BENCH_REPEATS:-5}
DESIGNS=${BENCH_DESIGNS:-10000}
PORT=${BENCH_STORM_PORT:-18874}
server_cores=$SERVE_CORES
client_cores=$LOAD_CORES

bench_work_one_server storm

# The shipped settings, with room for one device liking everything.
python3 - "$root/config/settings.json" "$work/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"].update({"deviceBurst": 10**9, "devicePerMinute": 10**9, "addressBurst": 10**9,
                    "addressPerMinute": 10**9})
json.dump(s, open(sys.argv[2], "w"))
PY
check_key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checkKey"])' "$work/settings.json")
echo "== picture storm: seeding $DESIGNS designs" >&2
"$server_bin" admin seed --designs "$DESIGNS" --jewels 20 --db "sqlite:$work/storm.db" --settings "$work/settings.json" >&2
taskset -c "$server_cores" "$server_bin" --db "sqlite:$work/storm.db" --settings "$work/settings.json" \
  --listen "127.0.0.1:$PORT" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$PORT/healthz" && break
  sleep 0.1
done
echo "== picture storm: server on cores $server_cores, clients on $client_cores, $REPEATS x ${SECONDS_EACH}s" >&2
taskset -c "$client_cores" python3 "$root/bench/server/picture_storm.py" "$PORT" "$check_key" "$DESIGNS" \
  "$SECONDS_EACH" "$REPEATS"

print_own_rows
