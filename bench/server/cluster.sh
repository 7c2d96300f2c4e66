#!/usr/bin/env bash
# The gallery past one machine: 1, 2 and 4 servers behind nginx (TLS) on Patroni's PostgreSQL
# (a primary, a synchronous and an asynchronous standby; BENCH_CLUSTER_PATRONI=0 for a primary
# and one streaming replica), all from scripts/cluster.sh on loopback. For each size, wrk runs
# the list script (page 1 of the trending order; listings read from a standby) and the upload script
# (each a write on the primary, with no upload interval, from as many devices as connections)
# through nginx. Prints one table:
# requests per second, p99, the scaling efficiency of each size against one server
# (rps(N) / (N x rps(1))), and how busy the machine's cores were during the run. PostgreSQL
# runs with fsync and synchronous_commit on.
#   bench/server/cluster.sh BUILD_DIR
# BENCH_DURATION (3s), BENCH_THREADS (8), BENCH_CONNECTIONS (64), BENCH_DESIGNS (10000),
# BENCH_CLUSTER_SIZES ("1 2 4"), BENCH_NGINX_WORKERS (4) change the run. nginx needs workers
# enough not to be the limit itself: with 2, TLS in front of a single server already caps the
# listing at about 10,000 requests per second here.
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-build}"
for tool in wrk python3 curl; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
DURATION=${BENCH_DURATION:-3s}
THREADS=${BENCH_THREADS:-8}
CONNECTIONS=${BENCH_CONNECTIONS:-64}
export LUMI_CLUSTER_NGINX_WORKERS=${BENCH_NGINX_WORKERS:-4}
# As in production: every commit reaches the disk before it is answered.
export LUMI_CLUSTER_FSYNC=on
DESIGNS=${BENCH_DESIGNS:-10000}
SIZES=${BENCH_CLUSTER_SIZES:-1 2 4}
# The database as production runs it: Patroni's three nodes, an upload answered once it is on
# the synchronous standby too. BENCH_CLUSTER_PATRONI=0: the streaming primary and replica.
PATRONI=--patroni
[ "${BENCH_CLUSTER_PATRONI:-1}" = 0 ] && PATRONI=""

work=$(mktemp -d /tmp/lumi-bench-cluster.XXXXXX)
chmod 755 "$work"
current=""
cleanup() {
  [ -n "$current" ] && bash "$root/scripts/cluster.sh" stop "$current"
  rm -rf "$work"
}
trap cleanup EXIT
check_key=$(sed -n 's/^ *"checkKey": *"\([^"]*\)".*/\1/p' "$root/config/settings.json")
# The benchmark's one client address and few devices must not meet the limits, and a device
# may upload again at once.
export LUMI_CLUSTER_SETTINGS='"uploadIntervalSeconds": 0, "registerBurst": 1000000, "registerPerHour": 1000000,
    "addressBurst": 1000000000, "addressPerMinute": 1000000000, "deviceBurst": 1000000000,
    "devicePerMinute": 1000000000, "maxConnectionsPerAddress": 100000'
export LUMI_SERVER_BIN=$server_bin

# A signed body for the device; "list" or "upload".
body() { # uuid kind
  local now sig
  now=$(date +%s)
  sig=$(printf '%s%s%s' "$now" "$1" "$check_key" | md5sum | cut -d' ' -f1)
  printf 'uuid=%s&chkKey=%s&sendtime=%s' "$1" "$sig" "$now"
  if [ "$2" = list ]; then
    printf '&PAGEITEMCNT=6&pageCnt=1&selectMode=4'
  else
    python3 - "$root/assets/catalogue.json" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
f = [("baseID", c["bases"][0]["id"]), ("basecolorType", 2)]
f += [("baseColor%d_%s" % (i // 3 + 1, "rgb"[i % 3]), i * 11111) for i in range(9)]
f.append(("jitemCnt", 3))
for j in range(3):
    f += [("jwitemID%d" % j, c["jewels"][j]["id"]), ("jwitemColortype%d" % j, 1), ("jwscale%d" % j, 15000),
          ("jwrotate%d" % j, 0), ("jwposX%d" % j, -80000000 + j * 1000), ("jwposY%d" % j, 133100000),
          ("jwitemColor1_r%d" % j, 100000), ("jwitemColor1_g%d" % j, j), ("jwitemColor1_b%d" % j, 0),
          ("jwitemColor2_r%d" % j, 1), ("jwitemColor2_g%d" % j, 2), ("jwitemColor2_b%d" % j, 3)]
sys.stdout.write("".join("&%s=%s" % kv for kv in f))
PY
  fi
}

# The machine's CPU time so far, all cores: "busy idle" in ticks (iowait counts as idle).
cpu_ticks() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8 + $9, $5 + $6}' /proc/stat; }
# Runs a command and prints its output followed by the share of the machine's CPU time that
# was busy meanwhile, in percent: near 100, every core was in use (the servers, PostgreSQL's
# nodes, nginx and wrk together), and a larger cluster has no cores to scale onto.
with_cpu_busy() { # command...
  local before after out
  before=$(cpu_ticks)
  out=$("$@")
  after=$(cpu_ticks)
  echo "$out $(python3 -c 'import sys; b0, i0, b1, i1 = map(int, sys.argv[1:]); print("%.0f" % (100.0 * (b1 - b0) / max(1, b1 - b0 + i1 - i0)))' $before $after)"
}

# One wrk run through nginx; prints "rps p99_ms non2xx errors".
run_wrk() { # url body_file
  post_lua "$work/post.lua" "$(cat "$2")"
  wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" -s "$work/post.lua" "$1" | awk '/^RESULT/ {print $2, $3, $4, $5}'
}

# The same through many devices, one body each: every connection of a wrk thread takes the
# thread's devices in turn, so no two uploads in flight are of one device (whose row each
# upload locks). Prints as run_wrk.
run_wrk_devices() { # url body_file...
  local url=$1 lua="$work/devices.lua"
  shift
  {
    echo 'local bodies = {'
    for f in "$@"; do printf '[[%s]],\n' "$(cat "$f")"; done
    cat <<'LUA'
}
local threads = 0
setup = function(thread)
  thread:set("first", threads)
  threads = threads + 1
end
init = function()
  step, at = threads_total or 1, first
end
request = function()
  at = (at + step) % #bodies
  return wrk.format("POST", nil, {["Content-Type"] = "application/x-www-form-urlencoded"}, bodies[at + 1])
end
LUA
    wrk_result_lua
  } >"$lua"
  sed -i "s/threads_total or 1/$THREADS/" "$lua"
  wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" -s "$lua" "$url" | awk '/^RESULT/ {print $2, $3, $4, $5}'
}

results="$work/results.txt"
: >"$results"
for n in $SIZES; do
  current="$work/cluster-$n"
  bash "$root/scripts/cluster.sh" start $PATRONI "$current" "$n"
  source "$current/cluster.env"
  "$server_bin" --settings "$current/settings.json" admin seed --designs "$DESIGNS" >/dev/null
  url="https://127.0.0.1:$NGINX_PORT/tiara/"
  uuid=$(curl -sk -X POST --data 'uuid=&osInfo=bench&sendtime=1&OS=20' "${url}app_init.php" \
    | sed -n 's/.*"uuid":"\([0-9a-f]*\)".*/\1/p')
  [ -n "$uuid" ] || { echo "cluster of $n: registration failed" >&2; exit 1; }
  body "$uuid" list >"$work/list.body"
  body "$uuid" upload >"$work/upload.body"
  # One device per connection for the uploads, as many devices would send them.
  uploaders=()
  for i in $(seq 1 "$CONNECTIONS"); do
    u=$(curl -sk -X POST --data "uuid=&osInfo=bench&sendtime=1&OS=20" "${url}app_init.php" \
      | sed -n 's/.*"uuid":"\([0-9a-f]*\)".*/\1/p')
    [ -n "$u" ] || { echo "cluster of $n: registration $i failed" >&2; exit 1; }
    body "$u" upload >"$work/upload-$i.body"
    uploaders+=("$work/upload-$i.body")
  done
  # Both scripts must succeed, or the figures measure refusals; this also warms the caches.
  for script in getDataListTiara:list updataTiaraData:upload; do
    curl -sk -X POST --data-binary "@$work/${script#*:}.body" "${url}app_${script%:*}.php" | grep -q '"errorstatus":0' \
      || { echo "cluster of $n: app_${script%:*}.php is refused" >&2; exit 1; }
  done
  echo "$n list $(with_cpu_busy run_wrk "${url}app_getDataListTiara.php" "$work/list.body")" >>"$results"
  echo "$n upload $(with_cpu_busy run_wrk_devices "${url}app_updataTiaraData.php" "${uploaders[@]}")" >>"$results"
  bash "$root/scripts/cluster.sh" stop "$current"
  current=""
done

database="PostgreSQL primary (fsync on) + streaming replica"
[ -n "$PATRONI" ] && database="Patroni: PostgreSQL primary + synchronous and asynchronous standbys (fsync on)"
echo "cluster on loopback: N servers behind nginx (TLS), $database; wrk -t$THREADS -c$CONNECTIONS -d$DURATION; $DESIGNS designs"
python3 - "$results" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
one = {r[1]: float(r[2]) for r in rows if r[0] == "1"}
print("| servers | script | req/s | p99 | efficiency | machine CPU busy | non-2xx | socket errors |")
print("|---------|--------|-------|-----|------------|------------------|---------|---------------|")
for n, script, rps, p99, non2xx, errors, busy in rows:
    eff = "%.2f" % (float(rps) / (int(n) * one[script])) if script in one else "-"
    print("| %s | %s | %s | %s ms | %s | %s %% | %s | %s |" % (n, script, "{:,.0f}".format(float(rps)), p99, eff, busy,
                                                               non2xx, errors))
PY
