#!/usr/bin/env bash
# A day of the gallery in a few seconds: many devices list the four sort orders over many pages
# while others like (one like per 20 listings), upload (one per 200), read the web pages and
# look at pictures, warm and cold; all through the shipped nginx with TLS, on SQLite and on
# PostgreSQL with fsync on (as in production). The server, nginx and PostgreSQL share the
# first half of the cores (BENCH_SERVE_CORES); wrk runs on the others (BENCH_LOAD_CORES).
#
# For each backend, REPEATS rounds of: the listing alone (no writes), then the same listing
# under the mix. The likes and uploads are paced to their share of the listing's rate alone.
# Rows (bench/rows.py): listing throughput and p99 under the mix against the listing alone
# (goals 0.5x and 2x), and the p99 of likes and of uploads under the mix (goal 50 ms).
#   bench/server/day.sh BUILD_DIR
# BENCH_DURATION (5s), BENCH_DAY_REPEATS (3), BENCH_DESIGNS (10000), BENCH_DEVICES (64),
# BENCH_PAGES (50), BENCH_CONNECTIONS (64), BENCH_DAY_COLD (1; 0 to 4) change the run;
# BENCH_DAY_PERF=FILE records the server's profile under the last mix into FILE.BACKEND.
# BENCH_DAY_SQLITE=0 runs PostgreSQL alone.
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-build}"
for tool in wrk python3 curl openssl taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
DURATION=${BENCH_DURATION:-5s}
REPEATS=${BENCH_DAY_REPEATS:-3}
DESIGNS=${BENCH_DESIGNS:-10000}
DEVICES=${BENCH_DEVICES:-64}
PAGES=${BENCH_PAGES:-50}
CONNECTIONS=${BENCH_CONNECTIONS:-64}
COLD=${BENCH_DAY_COLD:-1}  # of every ten web requests, 4 are pictures: this many of them cold
LOAD_THREADS=$((LOAD_COUNT > 4 ? 4 : LOAD_COUNT))

bench_work day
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

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
SERVER_PORT=$(free_port)
NGINX_PORT=$(free_port)
HTTP_PORT=$(free_port)

# The shipped settings with no upload interval and no limits: every device here is 127.0.0.1.
python3 - "$root/config/settings.json" "$work/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"].update({"uploadIntervalSeconds": 0, "addressBurst": 10**9, "addressPerMinute": 10**9,
                    "deviceBurst": 10**9, "devicePerMinute": 10**9, "registerBurst": 10**6,
                    "registerPerHour": 10**6, "maxPage": 10**8, "maxConnectionsPerAddress": 100000})
json.dump(s, open(sys.argv[2], "w"))
PY
check_key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checkKey"])' "$work/settings.json")

# nginx: the shipped file with its addresses changed (TLS on a loopback port, a certificate
# made here) and without the per-address limits, one worker per serving core.
mkdir -p "$work/nginx"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=localhost \
  -keyout "$work/nginx/key.pem" -out "$work/nginx/cert.pem" >/dev/null 2>&1
awk -v nport="$NGINX_PORT" -v hport="$HTTP_PORT" -v sport="$SERVER_PORT" -v d="$work/nginx" '
  $0 == "    server 127.0.0.1:8765;" { print "    server 127.0.0.1:" sport ";"; next }
  $0 == "    listen 443 ssl;" { print "    listen 127.0.0.1:" nport " ssl;"; next }
  $0 == "    listen 80;" { print "    listen 127.0.0.1:" hport ";"; next }
  $0 ~ /^    listen \[::\]/ || $0 ~ /^ *limit_(req|conn)/ { next }
  { gsub("/etc/letsencrypt/live/gallery.example.org/fullchain.pem", d "/cert.pem");
    gsub("/etc/letsencrypt/live/gallery.example.org/privkey.pem", d "/key.pem"); print }
' "$root/deploy/nginx/lumitrove.conf" >"$work/nginx/gallery.conf"
grep -q "listen 127.0.0.1:$NGINX_PORT ssl;" "$work/nginx/gallery.conf" ||
  { echo "day: deploy/nginx/lumitrove.conf no longer has the lines this script edits" >&2; exit 1; }
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $SERVE_COUNT;
worker_cpu_affinity auto $SERVE_MASK;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log combined buffer=64k flush=1s;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  include $work/nginx/gallery.conf;
}
CONF

wait_for() { # url
  for _ in $(seq 1 200); do
    curl -sk -o /dev/null "$1" && return 0
    sleep 0.05
  done
  echo "nothing answers at $1" >&2
  return 1
}

# One signed envelope per device, as Lua strings; the sendtime holds for twelve hours.
envelopes() { # count
  local now i uuid sig
  now=$(date +%s)
  for i in $(seq 1 "$1"); do
    uuid=$(curl -s -X POST -d 'uuid=&osInfo=bench&sendtime=0&OS=20' "http://127.0.0.1:$SERVER_PORT/tiara/app_init.php" |
      python3 -c 'import json,sys; print(json.load(sys.stdin)["uuid"])')
    sig=$(printf '%s%s%s' "$now" "$uuid" "$check_key" | md5sum | cut -d' ' -f1)
    printf '"uuid=%s&chkKey=%s&sendtime=%s",\n' "$uuid" "$sig" "$now"
  done
}

# A wrk script: each request from `make_request()` (Lua, given the envelopes), paced by
# `pause` ms per connection (0: as fast as it goes); prints "RESULT requests rps p50 p99 non2xx errors".
write_lua() { # file pause_ms lua_body
  cat >"$1" <<LUA
local envelopes = { $(cat "$work/envelopes.lua") }
local designs, pages = $DESIGNS, $PAGES
local upload = [[$(cat "$work/upload.fields")]]
local form = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads, n = {}, 0
function setup(thread) n = n + 1; thread:set("seed", n); table.insert(threads, thread) end
function init(args) math.randomseed(seed * 7919) end
$( [ "$2" -gt 0 ] && echo "function delay() return $2 end")
local function device() return envelopes[math.random(#envelopes)] end
$3
request = make_request
done = function(summary, latency, requests)
  io.write(string.format("RESULT %d %.1f %.3f %.3f %d %d\n", summary.requests,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
LUA
}

run_wrk() { # lua connections out_file
  local threads=$LOAD_THREADS
  [ "$2" -lt "$threads" ] && threads=$2
  taskset -c "$LOAD_CORES" wrk -t"$threads" -c"$2" -d"$DURATION" -s "$1" "https://127.0.0.1:$NGINX_PORT" |
    awk '/^RESULT/ {print $2, $3, $4, $5, $6, $7}' >>"$3"
}

day_backend() { # name db_url
  local name=$1 db=$2
  echo "== day $name: seeding $DESIGNS designs" >&2
  "$server_bin" admin seed --designs "$DESIGNS" --jewels 20 --db "$db" --settings "$work/settings.json" >&2
  case "$db" in postgresql:*) psql -q "$db" -c "VACUUM ANALYZE" ;; esac
  taskset -c "$SERVE_CORES" "$server_bin" --db "$db" --settings "$work/settings.json" \
    --listen "127.0.0.1:$SERVER_PORT" 2>"$work/server-$name.log" &
  server_pid=$!
  wait_for "http://127.0.0.1:$SERVER_PORT/healthz"
  taskset -c "$SERVE_CORES" "$NGINX" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
  nginx_pid=$!
  wait_for "https://127.0.0.1:$NGINX_PORT/gallery"

  envelopes "$DEVICES" >"$work/envelopes.lua"
  python3 - "$root/assets/catalogue.json" >"$work/upload.fields" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
f = [("baseID", c["bases"][0]["id"]), ("basecolorType", 2)]
f += [("baseColor%d_%s" % (i // 3 + 1, "rgb"[i % 3]), i * 11111) for i in range(9)]
f.append(("jitemCnt", 8))
for j in range(8):
    f += [("jwitemID%d" % j, c["jewels"][j]["id"]), ("jwitemColortype%d" % j, 1), ("jwscale%d" % j, 15000),
          ("jwrotate%d" % j, 0), ("jwposX%d" % j, -80000000 + j * 1000), ("jwposY%d" % j, 133100000),
          ("jwitemColor1_r%d" % j, 100000), ("jwitemColor1_g%d" % j, j), ("jwitemColor1_b%d" % j, 0),
          ("jwitemColor2_r%d" % j, 1), ("jwitemColor2_g%d" % j, 2), ("jwitemColor2_b%d" % j, 3)]
sys.stdout.write("".join("&%s=%s" % kv for kv in f))
PY
  write_lua "$work/list.lua" 0 'function make_request()
  return wrk.format("POST", "/tiara/app_getDataListTiara.php", form, device() ..
    "&PAGEITEMCNT=6&pageCnt=" .. math.random(pages) .. "&selectMode=" .. math.random(4))
end'
  # Every page cached once, as a server that has run a while has them.
  : >"$work/warm.txt"
  run_wrk "$work/list.lua" "$CONNECTIONS" "$work/warm.txt"

  local rep alone mix like upload web
  : >"$work/alone-$name.txt"; : >"$work/mix-$name.txt"; : >"$work/like-$name.txt"
  : >"$work/upload-$name.txt"; : >"$work/web-$name.txt"
  for rep in $(seq 1 "$REPEATS"); do
    run_wrk "$work/list.lua" "$CONNECTIONS" "$work/alone-$name.txt"
    alone=$(tail -1 "$work/alone-$name.txt" | cut -d' ' -f2)
    # Pauses per connection that give one like per 20 listings and one upload per 200, from
    # 8 and 2 connections; the web pages and pictures at one per 10 listings from 8.
    local like_ms upload_ms web_ms
    like_ms=$(python3 -c "print(max(1, int(8 * 1000 / ($alone / 20))))")
    upload_ms=$(python3 -c "print(max(1, int(2 * 1000 / ($alone / 200))))")
    web_ms=$(python3 -c "print(max(1, int(8 * 1000 / ($alone / 10))))")
    write_lua "$work/like.lua" "$like_ms" 'function make_request()
  return wrk.format("POST", "/tiara/app_updataGoodItemTiara.php", form, device() .. "&infoNo=" .. math.random(designs))
end'
    write_lua "$work/upload.lua" "$upload_ms" 'function make_request()
  return wrk.format("POST", "/tiara/app_updataTiaraData.php", form, device() .. upload)
end'
    # The web pages of every order, the first pictures warm, and COLD in ten pictures of
    # designs nobody asked for yet.
    write_lua "$work/web.lua" "$web_ms" "local sorts = { 'new', 'popular', 'downloads', 'trending' }
function make_request()
  local r = math.random(10)
  if r <= 6 then return wrk.format('GET', '/gallery?sort=' .. sorts[math.random(4)] .. '&page=' .. math.random(5)) end
  if r - 6 <= 4 - $COLD then return wrk.format('GET', '/d/' .. math.random(24) .. '.png') end
  return wrk.format('GET', '/d/' .. math.random(designs) .. '.png')
end"
    run_wrk "$work/like.lua" 8 "$work/like-$name.txt" &
    local like_pid=$!
    run_wrk "$work/upload.lua" 2 "$work/upload-$name.txt" &
    local upload_pid=$!
    run_wrk "$work/web.lua" 8 "$work/web-$name.txt" &
    local web_pid=$!
    local perf_pid=""
    if [ -n "${BENCH_DAY_PERF:-}" ] && [ "$rep" = "$REPEATS" ]; then
      perf record -F 499 -g -o "$BENCH_DAY_PERF.$name" -p "$server_pid" -- sleep "${DURATION%s}" >/dev/null 2>&1 &
      perf_pid=$!
    fi
    run_wrk "$work/list.lua" "$CONNECTIONS" "$work/mix-$name.txt"
    wait "$like_pid" "$upload_pid" "$web_pid" $perf_pid
  done
  echo "-- day $name: $(curl -s "http://127.0.0.1:$SERVER_PORT/metrics" | grep -E '^lumitrove_listing_cache_(hits|misses)' | tr '\n' ' ')" >&2
  echo "-- day $name (requests rps p50 p99 non2xx errors): alone, mix, likes, uploads, web" >&2
  for f in alone mix like upload web; do echo "$f:"; cat "$work/$f-$name.txt"; done >&2

  python3 - "$name" "$work/alone-$name.txt" "$work/mix-$name.txt" "$work/like-$name.txt" \
    "$work/upload-$name.txt" <<'PY'
import json, os, sys
name, alone_f, mix_f, like_f, upload_f = sys.argv[1:6]
def cols(path, i):
    return [float(l.split()[i]) for l in open(path) if l.strip()]
for f in (alone_f, mix_f, like_f, upload_f):
    for l in open(f):
        r = l.split()
        if int(r[4]) or int(r[5]):
            print("warning: day %s %s: %s non-2xx, %s socket errors" % (name, f, r[4], r[5]), file=sys.stderr)
base = "day %s: " % name
rows = [
    {"name": base + "listing under the mix vs alone (req/s)", "unit": "req/s", "better": "higher", "goal": 0.5,
     "ours": cols(mix_f, 1), "baseline": cols(alone_f, 1)},
    {"name": base + "listing under the mix vs alone (p99)", "unit": "ms", "better": "lower", "goal": 2.0,
     "ours": cols(mix_f, 3), "baseline": cols(alone_f, 3)},
    {"name": base + "likes under the mix (p99)", "unit": "ms", "better": "lower", "goal": 50.0,
     "ours": cols(like_f, 3), "baseline": []},
    {"name": base + "uploads under the mix (p99)", "unit": "ms", "better": "lower", "goal": 50.0,
     "ours": cols(upload_f, 3), "baseline": []},
]
with open(os.environ["LUMI_BENCH_ROWS"], "a") as fh:
    for r in rows:
        fh.write(json.dumps(r) + "\n")
PY
  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

LUMI_PG_FSYNC=on on_serve_cores pg_start >/dev/null
echo "== day: ours, nginx and PostgreSQL on cores $SERVE_CORES, wrk on $LOAD_CORES" >&2
[ "${BENCH_DAY_SQLITE:-1}" = 0 ] || day_backend SQLite "sqlite:$work/day.db"
day_backend PostgreSQL "$LUMI_PG_URL"
echo "load while benchmarking: $(uptime)" >&2

print_own_rows
