#!/usr/bin/env bash
# Benchmarks lumitrove-server against a private nginx serving a static file of the size of one
# list reply, on SQLite and on PostgreSQL: 10,000 seeded designs, then wrk on loopback for a
# few seconds each against the list script, the upload script and nginx. Prints requests per
# second, p50 and p99 latency, and the server-to-nginx ratio.
#   bench/server/run.sh BUILD_DIR   (BUILD_DIR relative to the repository or absolute)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
server_bin="$build/server/lumitrove-server"
[ -x "$server_bin" ] || { echo "no $server_bin: build the lumitrove-server target first" >&2; exit 1; }
for tool in wrk nginx python3 curl; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is not installed" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
DURATION=${BENCH_DURATION:-5s}
THREADS=${BENCH_THREADS:-4}
CONNECTIONS=${BENCH_CONNECTIONS:-32}
DESIGNS=${BENCH_DESIGNS:-10000}
SERVER_PORT=${BENCH_SERVER_PORT:-18870}
NGINX_PORT=${BENCH_NGINX_PORT:-18871}
export LUMI_PG_PORT=${BENCH_PG_PORT:-55510}

work=$(mktemp -d /tmp/lumi-bench-server.XXXXXX)
chmod 755 "$work"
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

# Bench settings: the shipped file, with no upload interval and no rate limits (one device
# sends everything) and no access log.
python3 - "$root/config/settings.json" "$work/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["server"].update({"uploadIntervalSeconds": 0, "accessLog": "", "addressBurst": 10**9, "addressPerMinute": 10**9,
                    "deviceBurst": 10**9, "devicePerMinute": 10**9})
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

# wrk script: POST the given body (or GET when empty) and print one RESULT line.
write_lua() { # file method body_file
  python3 - "$@" <<'PY'
import sys
out, method, body_file = sys.argv[1], sys.argv[2], sys.argv[3]
body = open(body_file).read() if body_file != "-" else ""
with open(out, "w") as f:
    f.write('wrk.method = "%s"\n' % method)
    if body:
        f.write('wrk.body = [[%s]]\n' % body)
        f.write('wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"\n')
    f.write('''done = function(summary, latency, requests)
  io.write(string.format("RESULT %.1f %.3f %.3f %d %d\\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
''')
PY
}

run_wrk() { # url lua -> "rps p50 p99 non2xx socketerrors"
  wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" -s "$2" "$1" | awk '/^RESULT/ {print $2, $3, $4, $5, $6}'
}

results=()
bench_backend() { # name db_url
  local name=$1 db=$2
  echo "== $name: seeding $DESIGNS designs" >&2
  "$server_bin" admin seed --designs "$DESIGNS" --jewels 20 --db "$db" --settings "$work/settings.json" >&2
  "$server_bin" --db "$db" --settings "$work/settings.json" --listen "127.0.0.1:$SERVER_PORT" 2>"$work/server-$name.log" &
  server_pid=$!
  wait_for_port "$SERVER_PORT"

  local uuid now sig
  uuid=$(curl -s -X POST -d 'uuid=&osInfo=bench&sendtime=0&OS=20' "http://127.0.0.1:$SERVER_PORT/tiara/app_init.php" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["uuid"])')
  now=$(date +%s)  # valid for twelve hours, far longer than the runs
  sig=$(printf '%s%s%s' "$now" "$uuid" "$check_key" | md5sum | cut -d' ' -f1)
  local envelope="uuid=$uuid&chkKey=$sig&sendtime=$now"
  printf '%s&PAGEITEMCNT=6&pageCnt=1&selectMode=4' "$envelope" >"$work/list.body"
  python3 - "$envelope" "$root/assets/catalogue.json" >"$work/upload.body" <<'PY'
import json, sys
cat = json.load(open(sys.argv[2]))
f = [("baseID", cat["bases"][0]["id"]), ("basecolorType", 1)]
f += [("baseColor%d_%s" % (i, c), 50000) for i in (1, 2, 3) for c in "rgb"]
f.append(("jitemCnt", 20))
for j in range(20):
    vals = [cat["jewels"][j % len(cat["jewels"])]["id"], 1, 100000, 0, j * 100000, -j * 100000, 100000, 0, 0, 0, 0, 0]
    names = ["itemID", "itemColortype", "scale", "rotate", "posX", "posY", "itemColor1_r", "itemColor1_g",
             "itemColor1_b", "itemColor2_r", "itemColor2_g", "itemColor2_b"]
    f += [("jw%s%d" % (n, j), v) for n, v in zip(names, vals)]
sys.stdout.write(sys.argv[1] + "&" + "&".join("%s=%s" % kv for kv in f))
PY
  # Both requests must succeed before they are timed.
  for script in app_getDataListTiara app_updataTiaraData; do
    local body=list.body
    [ $script = app_updataTiaraData ] && body=upload.body
    curl -s -X POST --data-binary "@$work/$body" -H 'Content-Type: application/x-www-form-urlencoded' \
      "http://127.0.0.1:$SERVER_PORT/tiara/$script.php" >"$work/$script.reply"
    grep -q '"errorstatus":0' "$work/$script.reply" || { echo "$script failed: $(cat "$work/$script.reply")" >&2; exit 1; }
  done

  # nginx serves a file of the size of the list reply just fetched.
  mkdir -p "$work/www" "$work/nginx"
  cp "$work/app_getDataListTiara.reply" "$work/www/list.json"
  chmod -R a+rX "$work/www"
  local reply_bytes
  reply_bytes=$(stat -c %s "$work/www/list.json")
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/json;
  server { listen 127.0.0.1:$NGINX_PORT; root $work/www; }
}
CONF
  "$NGINX" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
  nginx_pid=$!
  wait_for_port "$NGINX_PORT"

  write_lua "$work/list.lua" POST "$work/list.body"
  write_lua "$work/upload.lua" POST "$work/upload.body"
  write_lua "$work/static.lua" GET -
  echo "== $name: list, upload and nginx, $DURATION each" >&2
  local list upload static
  list=$(run_wrk "http://127.0.0.1:$SERVER_PORT/tiara/app_getDataListTiara.php" "$work/list.lua")
  upload=$(run_wrk "http://127.0.0.1:$SERVER_PORT/tiara/app_updataTiaraData.php" "$work/upload.lua")
  static=$(run_wrk "http://127.0.0.1:$NGINX_PORT/list.json" "$work/static.lua")
  results+=("$name list $reply_bytes $list" "$name upload - $upload" "$name nginx $reply_bytes $static")

  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

bench_backend SQLite "sqlite:$work/bench.db"
pg_start >/dev/null
bench_backend PostgreSQL "$LUMI_PG_URL"

echo
echo "lumitrove-server benchmark: $DESIGNS designs, wrk -t$THREADS -c$CONNECTIONS -d$DURATION, loopback"
printf '%-11s %-7s %8s %11s %9s %9s %7s %7s\n' backend target bytes req/s p50_ms p99_ms non2xx sockerr
for r in "${results[@]}"; do
  # shellcheck disable=SC2086
  printf '%-11s %-7s %8s %11s %9s %9s %7s %7s\n' $r
done
echo
for backend in SQLite PostgreSQL; do
  list_rps="" nginx_rps=""
  for r in "${results[@]}"; do
    set -- $r
    [ "$1" = "$backend" ] && [ "$2" = list ] && list_rps=$4
    [ "$1" = "$backend" ] && [ "$2" = nginx ] && nginx_rps=$4
  done
  python3 -c "import sys; print('%s: list requests per second are %.1f%% of nginx serving the same bytes (1 : %.1f)' % (sys.argv[1], 100*float(sys.argv[2])/float(sys.argv[3]), float(sys.argv[3])/float(sys.argv[2])))" \
    "$backend" "$list_rps" "$nginx_rps"
done
