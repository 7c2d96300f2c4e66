#!/usr/bin/env bash
# Benchmarks lumitrove-server's list script and its web gallery page (GET /gallery, from the
# same page cache) against a private nginx serving the same bytes (the reply just fetched from
# the server, and its gzip form through gzip_static), set up as deployed (sendfile,
# open_file_cache, a buffered access log, one worker per core it is given); the server and
# nginx run on the same half of the cores, wrk on the other half (BENCH_SERVE_CORES and
# BENCH_LOAD_CORES); on SQLite and on
# PostgreSQL with BENCH_DESIGNS seeded designs; then a design's link preview (/d/<id>.png), as a
# cached hit under wrk and as cold renders one at a time (bench/server/pictures.py), against
# nginx serving the same PNG bytes. Both keep their access log on as shipped (ours
# on stderr into a file, nginx's combined log into a file). For each of plain and gzip, wrk runs
# against ours and nginx in turn, BENCH_REPEATS times, interleaved. Rows (bench/rows.py):
# requests per second, p99 latency, and CPU per request of the serving processes (from /proc).
# Then the growth rows (bench/server/growth.py): list latency by page at 1k to 1M designs.
#   bench/server/run.sh BUILD_DIR   (BUILD_DIR relative to the repository or absolute)
# Rows go to $LUMI_BENCH_ROWS (a table of them is printed at the end when run alone).
# BENCH_DURATION, BENCH_REPEATS, BENCH_THREADS, BENCH_CONNECTIONS, BENCH_DESIGNS, BENCH_GROWTH
# (sizes, e.g. "1000 10000"; "" skips the growth rows), BENCH_PICTURES_COLD (designs drawn cold
# per repeat) shrink or grow the run; BENCH_ONLY=growth runs the growth rows alone, BENCH_ONLY=list
# the list rows alone.
set -euo pipefail
BENCH_SERVER_BIN="" source "$(dirname "$0")/common.sh" "${1:-build}"
for tool in wrk nginx python3 curl taskset; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is not installed" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
DURATION=${BENCH_DURATION:-3s}
REPEATS=${BENCH_REPEATS:-5}
THREADS=${BENCH_THREADS:-4}
CONNECTIONS=${BENCH_CONNECTIONS:-32}
DESIGNS=${BENCH_DESIGNS:-10000}
GROWTH=${BENCH_GROWTH-1000 10000 100000 1000000}
PICTURES_COLD=${BENCH_PICTURES_COLD:-10}
SERVER_PORT=${BENCH_SERVER_PORT:-18870}
NGINX_PORT=${BENCH_NGINX_PORT:-18871}
export LUMI_PG_PORT=${BENCH_PG_PORT:-55510}

bench_work server
server_pid=""
nginx_pid=""
source "$root/scripts/postgres.sh"
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  pg_stop
  rm -rf "$work"
}
trap cleanup EXIT

# Bench settings: the shipped file (access log on stderr included), with no upload interval,
# no rate limits (one device sends everything) and every page servable. Ours runs here with
# nothing in front of it, so it gets an I/O thread per serving core as nginx gets a worker per
# core (left to itself it keeps half the cores for the nginx and database it shares them with).
python3 - "$root/config/settings.json" "$work/settings.json" "$SERVE_COUNT" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"].update({"uploadIntervalSeconds": 0, "addressBurst": 10**9, "addressPerMinute": 10**9,
                    "deviceBurst": 10**9, "devicePerMinute": 10**9, "maxPage": 10**8,
                    "maxConnectionsPerAddress": 100000, "ioThreads": int(sys.argv[3])})
json.dump(s, open(sys.argv[2], "w"))
PY
check_key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checkKey"])' "$work/settings.json")

wait_for_port() {
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# wrk script: POST the given body (or GET when "-"), gzip asked or not; prints one RESULT line.
write_lua() { # file method body_file gzip
  python3 - "$@" <<'PY'
import sys
out, method, body_file, gzip = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
body = open(body_file).read() if body_file != "-" else ""
with open(out, "w") as f:
    f.write('wrk.method = "%s"\n' % method)
    if body:
        f.write('wrk.body = [[%s]]\n' % body)
        f.write('wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"\n')
    if gzip:
        f.write('wrk.headers["Accept-Encoding"] = "gzip"\n')
    f.write('''done = function(summary, latency, requests)
  io.write(string.format("RESULT %d %.1f %.3f %.3f %d %d\\n", summary.requests,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
''')
PY
}

# CPU seconds (user + system) used so far by a process and its child processes' threads.
cpu_of() { # pid...
  python3 - "$@" <<'PY'
import os, sys
ticks = os.sysconf("SC_CLK_TCK")
pids = set(int(p) for p in sys.argv[1:])
for p in list(pids):
    try:
        for line in open("/proc/%d/task/%d/children" % (p, p)):
            pids.update(int(c) for c in line.split())
    except OSError:
        pass
total = 0
for p in pids:
    try:
        fields = open("/proc/%d/stat" % p).read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    except OSError:
        pass
print(total / ticks)
PY
}

# One timed wrk run; appends "requests rps p50 p99 non2xx sockerr cpu_us_per_request" to $2.
timed_run() { # url lua out_file pid...
  local url=$1 lua=$2 out=$3
  shift 3
  local before after result
  before=$(cpu_of "$@")
  result=$(taskset -c "$LOAD_CORES" wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" -s "$lua" "$url" | awk '/^RESULT/ {print $2, $3, $4, $5, $6, $7}')
  after=$(cpu_of "$@")
  [ -n "$result" ] || { echo "wrk gave no result for $url" >&2; exit 1; }
  python3 -c 'import sys; r=sys.argv[1].split(); print(" ".join(r + ["%.2f" % ((float(sys.argv[3]) - float(sys.argv[2])) * 1e6 / max(1, int(r[0])))]))' \
    "$result" "$before" "$after" >>"$out"
}

# Rows from the interleaved runs: requests per second, p99 and CPU per request.
emit_rows() { # backend what ours_file nginx_file rps_goal p99_goal
  python3 - "$@" <<'PY'
import json, os, sys
backend, what, ours_f, base_f, goal, p99_goal = sys.argv[1:7]
def cols(path):
    rows = [l.split() for l in open(path) if l.strip()]
    return rows
ours, base = cols(ours_f), cols(base_f)
for r in ours + base:
    if int(r[4]) or int(r[5]):
        print("warning: %s %s run with %s non-2xx and %s socket errors" % (backend, what, r[4], r[5]), file=sys.stderr)
def col(rows, i):
    return [float(r[i]) for r in rows]
name = "server %s: %s, vs nginx same bytes" % (backend, what)
out = [
    {"name": name + " (req/s)", "unit": "req/s", "better": "higher", "goal": float(goal),
     "ours": col(ours, 1), "baseline": col(base, 1)},
    {"name": name + " (p99)", "unit": "ms", "better": "lower", "goal": float(p99_goal),
     "ours": col(ours, 3), "baseline": col(base, 3)},
    {"name": name + " (CPU/req)", "unit": "us", "better": "lower", "goal": None,
     "ours": col(ours, 6), "baseline": col(base, 6)},
]
with open(os.environ["LUMI_BENCH_ROWS"], "a") as fh:
    for row in out:
        fh.write(json.dumps(row) + "\n")
PY
}

# Ours against nginx, plain and gzip, REPEATS interleaved runs of each, then one row per
# encoding. Results go to $work/{ours,nginx}-TAG-{0,1}.txt, which the caller has emptied.
#   paired_rows NAME LABEL TAG OURS_URL OURS_LUA_PREFIX NGINX_URL GOAL
paired_rows() {
  local name=$1 label=$2 tag=$3 ours=$4 lua=$5 theirs=$6 goal=$7 rep gz enc
  echo "== $name: $label vs nginx, plain and gzip, $REPEATS x $DURATION each, interleaved" >&2
  for rep in $(seq 1 "$REPEATS"); do
    for gz in 0 1; do
      timed_run "$ours" "$lua-$gz.lua" "$work/ours-$tag-$gz.txt" "$server_pid"
      timed_run "$theirs" "$work/static-$gz.lua" "$work/nginx-$tag-$gz.txt" "$nginx_pid"
    done
  done
  for gz in 0 1; do
    enc=plain
    [ $gz = 1 ] && enc=gzip
    emit_rows "$name" "$label $enc, 10k designs" "$work/ours-$tag-$gz.txt" "$work/nginx-$tag-$gz.txt" "$goal" 2.0
    echo "-- $name $label $enc: ours (requests rps p50 p99 non2xx sockerr cpu_us/req), then nginx" >&2
    cat "$work/ours-$tag-$gz.txt" "$work/nginx-$tag-$gz.txt" >&2
  done
}

bench_backend() { # name db_url rps_goal png_rps_goal
  local name=$1 db=$2 goal=$3
  echo "== $name: seeding $DESIGNS designs" >&2
  "$server_bin" admin seed --designs "$DESIGNS" --jewels 20 --db "$db" --settings "$work/settings.json" >&2
  case "$db" in postgresql:*) psql -q "$db" -c "VACUUM ANALYZE" ;; esac
  taskset -c "$SERVE_CORES" "$server_bin" --db "$db" --settings "$work/settings.json" --listen "127.0.0.1:$SERVER_PORT" \
    2>"$work/server-$name.log" &
  server_pid=$!
  wait_for_port "$SERVER_PORT"

  local uuid now sig
  uuid=$(curl -s -X POST -d 'uuid=&osInfo=bench&sendtime=0&OS=20' "http://127.0.0.1:$SERVER_PORT/tiara/app_init.php" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["uuid"])')
  now=$(date +%s)  # valid for twelve hours, far longer than the runs
  sig=$(printf '%s%s%s' "$now" "$uuid" "$check_key" | md5sum | cut -d' ' -f1)
  printf 'uuid=%s&chkKey=%s&sendtime=%s&PAGEITEMCNT=6&pageCnt=1&selectMode=4' "$uuid" "$sig" "$now" >"$work/list.body"

  # nginx serves the reply just fetched, plain and (gzip_static) in the server's own gzip form.
  mkdir -p "$work/www" "$work/nginx"
  local url="http://127.0.0.1:$SERVER_PORT/tiara/app_getDataListTiara.php"
  curl -s -X POST --data-binary "@$work/list.body" -H 'Content-Type: application/x-www-form-urlencoded' "$url" \
    >"$work/www/list.json"
  grep -q '"errorstatus":0' "$work/www/list.json" || { echo "list failed: $(head -c 300 "$work/www/list.json")" >&2; exit 1; }
  curl -s -X POST --data-binary "@$work/list.body" -H 'Content-Type: application/x-www-form-urlencoded' \
    -H 'Accept-Encoding: gzip' "$url" >"$work/www/list.json.gz"
  gzip -t "$work/www/list.json.gz"
  chmod -R a+rX "$work/www"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $SERVE_COUNT;
worker_cpu_affinity auto $SERVE_MASK;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log combined buffer=64k flush=1s;
  sendfile on;
  tcp_nopush on;
  open_file_cache max=1000 inactive=60s;
  open_file_cache_valid 60s;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/json;
  types { application/json json; image/png png; }
  gzip_static on;
  keepalive_requests 10000;
  server { listen 127.0.0.1:$NGINX_PORT; root $work/www; }
}
CONF
  taskset -c "$SERVE_CORES" "$NGINX" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
  nginx_pid=$!
  wait_for_port "$NGINX_PORT"

  local gz enc
  for gz in 0 1; do
    enc=plain
    [ $gz = 1 ] && enc=gzip
    write_lua "$work/list-$gz.lua" POST "$work/list.body" $gz
    write_lua "$work/static-$gz.lua" GET - $gz
    : >"$work/ours-list-$gz.txt"
    : >"$work/nginx-list-$gz.txt"
  done
  paired_rows "$name" "list" "list" "$url" "$work/list" "http://127.0.0.1:$NGINX_PORT/list.json" "$goal"
  if [ "${BENCH_ONLY:-}" = list ]; then
    kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
    kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
    return
  fi

  # The web gallery's first page (24 designs, trending) from the same page cache, against
  # nginx serving the page just fetched, plain and gzip, the same way.
  local page="http://127.0.0.1:$SERVER_PORT/gallery?sort=trending"
  curl -sf "$page" >"$work/www/gallery.html"
  curl -sf -H 'Accept-Encoding: gzip' "$page" >"$work/www/gallery.html.gz"
  gzip -t "$work/www/gallery.html.gz"
  chmod -R a+rX "$work/www"
  for gz in 0 1; do
    : >"$work/ours-page-$gz.txt"
    : >"$work/nginx-page-$gz.txt"
  done
  paired_rows "$name" "web gallery page" "page" "$page" "$work/static" "http://127.0.0.1:$NGINX_PORT/gallery.html" "$goal"

  bench_pictures "$name" "$4"

  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

# A design's link preview: one design's PNG fetched (and so drawn and cached) once, then wrk on
# it against nginx on the same bytes; then cold renders of designs nobody asked for yet.
bench_pictures() { # backend rps_goal
  local name=$1 goal=$2 first=1  # the seeded designs are numbered from 1
  mkdir -p "$work/www/d"
  curl -sf -o "$work/www/d/$first.png" "http://127.0.0.1:$SERVER_PORT/d/$first.png" ||
    { echo "no picture of design $first" >&2; exit 1; }
  chmod -R a+rX "$work/www"
  write_lua "$work/png.lua" GET - 0
  : >"$work/ours-png.txt"
  : >"$work/nginx-png.txt"
  echo "== $name: /d/$first.png cached vs nginx, $REPEATS x $DURATION each, interleaved" >&2
  local rep
  for rep in $(seq 1 "$REPEATS"); do
    timed_run "http://127.0.0.1:$SERVER_PORT/d/$first.png" "$work/png.lua" "$work/ours-png.txt" "$server_pid"
    timed_run "http://127.0.0.1:$NGINX_PORT/d/$first.png" "$work/png.lua" "$work/nginx-png.txt" "$nginx_pid"
  done
  emit_rows "$name" "/d/<id>.png cached hit" "$work/ours-png.txt" "$work/nginx-png.txt" "$goal" 2.0
  echo "-- $name png: ours (requests rps p50 p99 non2xx sockerr cpu_us/req)" >&2
  cat "$work/ours-png.txt" >&2
  echo "-- $name png: nginx" >&2
  cat "$work/nginx-png.txt" >&2
  echo "== $name: cold renders, $REPEATS x $PICTURES_COLD designs" >&2
  # Designs far from the one above, none drawn before.
  python3 "$root/bench/server/pictures.py" "$SERVER_PORT" "$NGINX_PORT" "$work/www" "$name" 100 "$REPEATS" \
    "$PICTURES_COLD"
}

# Growth: a fresh database per backend, seeded up to each size in turn.
bench_growth() { # name db_url
  local name=$1 db=$2 have=0 size
  for size in $GROWTH; do
    echo "== $name growth: seeding up to $size designs" >&2
    "$server_bin" admin seed --designs $((size - have)) --jewels 4 --seed "$size" --db "$db" \
      --settings "$work/settings.json" >&2
    have=$size
    # A database in steady state: autovacuum would have analysed the bulk insert by now.
    case "$db" in postgresql:*) psql -q "$db" -c "VACUUM ANALYZE" ;; esac
    # The server's own access log is not what this measures; keep it out of the timings.
    python3 - "$work/settings.json" "$work/growth-settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"]["accessLog"] = ""
json.dump(s, open(sys.argv[2], "w"))
PY
    "$server_bin" --db "$db" --settings "$work/growth-settings.json" --listen "127.0.0.1:$SERVER_PORT" \
      2>"$work/growth-$name.log" &
    server_pid=$!
    wait_for_port "$SERVER_PORT"
    python3 "$root/bench/server/growth.py" "$SERVER_PORT" "$check_key" "$name" "$size" "$REPEATS"
    kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  done
}

# PostgreSQL as in production: every commit reaches the disk.
LUMI_PG_FSYNC=on on_serve_cores pg_start >/dev/null
echo "== server: ours, nginx and PostgreSQL on cores $SERVE_CORES, wrk on $LOAD_CORES" >&2
if [ "${BENCH_ONLY:-}" != growth ]; then
  bench_backend SQLite "sqlite:$work/bench.db" 0.85 0.3
  bench_backend PostgreSQL "$LUMI_PG_URL" 0.5 0.2
fi
if [ -n "$GROWTH" ]; then
  bench_growth SQLite "sqlite:$work/growth.db"
  psql -q "$LUMI_PG_URL" -c "CREATE SCHEMA growth"
  bench_growth PostgreSQL "$LUMI_PG_URL?options=-csearch_path%3Dgrowth"
fi
echo "load while benchmarking: $(uptime)" >&2

print_own_rows
