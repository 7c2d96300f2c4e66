#!/usr/bin/env bash
# Failover as a client sees it, on scripts/cluster.sh --patroni (three etcd members, three
# PostgreSQL nodes, synchronous_mode, fsync on; two servers behind nginx). A writer registers
# devices through nginx back to back (each registration is one committed write) while the
# primary is SIGKILLed KILLS times (default 10); after each kill the killed node is started
# again and rejoins as a standby before the next. Prints, per kill, the seconds from the kill to
# the first registration accepted, and the writes that failed meanwhile; then p50 and worst, and
# how many registrations that were answered as done are missing from the database (lost).
#   bench/server/failover.sh [KILLS]   (LUMI_SERVER_BIN as for scripts/cluster.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kills=${1:-10}
dir=$(mktemp -d /tmp/lumi-bench-failover.XXXXXX)
writer=""
cleanup() {
  [ -n "$writer" ] && kill "$writer" 2>/dev/null && wait "$writer" 2>/dev/null
  bash "$root/scripts/cluster.sh" stop "$dir"
  rm -rf "$dir"
}
trap cleanup EXIT
cluster() { bash "$root/scripts/cluster.sh" "$@"; }

LUMI_CLUSTER_SETTINGS='"registerBurst": 1000000, "registerPerHour": 1000000, "addressBurst": 1000000, "addressPerMinute": 1000000' \
  cluster start --patroni "$dir" 2 >/dev/null
source "$dir/cluster.env"
url="https://127.0.0.1:$NGINX_PORT/tiara/app_init.php"

# One line per registration: milliseconds since the epoch at the send, 1 or 0, the device id.
( while :; do
    t=$(date +%s%3N)
    body=$(curl -sk --max-time 10 -d 'uuid=&osInfo=bench&sendtime=1&OS=20' "$url" || true)
    id=$(sed -n 's/.*"uuid":"\([^"]*\)".*/\1/p' <<<"$body")
    if [[ $body == *'"retstatus":1'* ]]; then echo "$t 1 $id"; else echo "$t 0 -"; fi
  done >"$dir/writes" ) &
writer=$!

times=()
for i in $(seq "$kills"); do
  cluster wait-healthy "$dir" 120
  sleep 1  # some writes on the whole cluster before each kill
  node=$(cluster kill-primary "$dir")
  killed=$(date +%s%3N)
  first=""
  for _ in $(seq 600); do
    first=$(awk -v k="$killed" '$1 > k && $2 == 1 { print $1; exit }' "$dir/writes")
    [ -n "$first" ] && break
    sleep 0.1
  done
  [ -n "$first" ] || { echo "kill $i: no write accepted within 60 s" >&2; exit 1; }
  failed=$(awk -v k="$killed" -v f="$first" '$1 >= k && $1 < f && $2 == 0' "$dir/writes" | wc -l)
  s=$(awk -v a="$killed" -v b="$first" 'BEGIN { printf "%.2f", (b - a) / 1000 }')
  times+=("$s")
  echo "kill $i: node $node; first write accepted after $s s; $failed writes failed meanwhile"
  cluster start-node "$dir" "$node"
done
cluster wait-healthy "$dir" 120
kill "$writer"
wait "$writer" 2>/dev/null || true
writer=""

answered=$(awk '$2 == 1 { print $3 }' "$dir/writes" | sort -u)
stored=$(psql "$PRIMARY_URL" -Atc "SELECT uuid FROM devices" | sort -u)
lost=$(comm -23 <(echo "$answered") <(echo "$stored") | grep -c . || true)
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
p50=$(awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }' <<<"$sorted")
echo "kills: $kills; first write after the kill: p50 $p50 s, worst $(tail -1 <<<"$sorted") s"
echo "registrations answered as done: $(grep -c . <<<"$answered"); missing from the database: $lost"
