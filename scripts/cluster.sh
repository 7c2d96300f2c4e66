#!/usr/bin/env bash
# The gallery as it runs past one machine, on loopback: a PostgreSQL primary, a streaming
# replica made from it with pg_basebackup, N lumitrove-server processes (writes on the primary,
# listings from the replica) and nginx in front of them. Everything lives under one scratch
# directory; nothing is installed or left running elsewhere.
#
#   scripts/cluster.sh run [N]             start N servers (default 2), serve until Ctrl-C, stop
#   scripts/cluster.sh start DIR [N]       start in DIR (made if missing); writes DIR/cluster.env
#   scripts/cluster.sh stop DIR            stop everything started in DIR
#   scripts/cluster.sh kill-server DIR I   SIGKILL server I (1..N), as a crash would
#   scripts/cluster.sh stop-replica DIR    stop the replica (fast shutdown)
#   scripts/cluster.sh start-replica DIR   start it again; it catches up from the primary
#
# With --patroni (after run or start) the database is instead three PostgreSQL nodes under Patroni
# with three etcd members: one primary, one synchronous standby, one asynchronous standby
# (synchronous_mode on, fsync on). The servers write through libpq's multi-host connection to
# whichever node is primary and list from a standby. Patroni fails over; these verbs break it:
#   scripts/cluster.sh roles DIR              one line per node: NODE ROLE STATE LAG_BYTES
#   scripts/cluster.sh primary DIR            the primary's node number (1..3), once there is one
#   scripts/cluster.sh kill-primary DIR       SIGKILL the primary's Patroni and PostgreSQL; prints its number
#   scripts/cluster.sh kill-node DIR K        the same for node K
#   scripts/cluster.sh stop-node DIR K        stop node K (Patroni's own shutdown)
#   scripts/cluster.sh start-node DIR K       start node K's Patroni again (it rejoins, rewound if need be)
#   scripts/cluster.sh restart-node DIR K     stop-node, then start-node
#   scripts/cluster.sh stop-etcd-member DIR M / start-etcd-member DIR M   (M 1..3)
#   scripts/cluster.sh cut-primary DIR        drop (nftables DROP, not reject) every packet to and from
#                                             the primary's ports, etcd included; prints its number
#   scripts/cluster.sh cut-node DIR K / heal-node DIR K
#   scripts/cluster.sh wait-healthy DIR [S]   wait up to S s (default 60) for a primary and two
#                                             streaming standbys, one synchronous
#   scripts/cluster.sh mend DIR               heal every cut, start every member and node not running
#
# Environment: LUMI_SERVER_BIN (default build/server/lumitrove-server), LUMI_CLUSTER_PG_PORT (the
# primary's port, the replica's is the next; default a free one), LUMI_CLUSTER_SETTINGS (extra
# "key": value lines for the servers' "server" settings, e.g. '"uploadIntervalSeconds": 0'),
# LUMI_CLUSTER_NGINX_WORKERS (nginx's worker processes; default 2), LUMI_CLUSTER_PORT_BASE (every
# port the cluster listens on, counted up from this one, instead of free ones picked at random in
# 20000-31999; the Patroni cluster takes 18 + N + 2 of them), LUMI_CLUSTER_FSYNC (the streaming
# primary's fsync; default off, as tests need no durability: benchmarks set on).
#
# DIR/cluster.env holds, as shell assignments: PRIMARY_URL, REPLICA_URL, NGINX_PORT (HTTPS,
# a self-signed certificate), SERVER_PORTS (space separated, server 1 first), SERVERS; with
# --patroni also NODE_PG_PORTS and NODE_REST_PORTS (node 1 first) and ETCD_PORTS (members' client
# ports). Cutting a node needs root and nftables; cut-node fails with a message otherwise.
set -eEuo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/postgres.sh"  # pg_bindir

free_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 12000))  # below the kernel's ephemeral ports
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}
# take_port VAR: a free port into VAR, never one handed out before by this run; counted up from
# LUMI_CLUSTER_PORT_BASE when that is set.
port_next=${LUMI_CLUSTER_PORT_BASE:-}
ports_taken=" "
take_port() {
  local q
  if [ -n "$port_next" ]; then
    q=$port_next
    port_next=$((port_next + 1))
    if (exec 3<>"/dev/tcp/127.0.0.1/$q") 2>/dev/null; then
      echo "cluster: port $q is taken; set LUMI_CLUSTER_PORT_BASE to the first of a free range" >&2
      return 1
    fi
  else
    q=$(free_port)
    while [[ $ports_taken == *" $q "* ]]; do q=$(free_port); done
  fi
  ports_taken="$ports_taken$q "
  printf -v "$1" %s "$q"
}
wait_port() {  # PORT WHAT PIDFILE: waits until something accepts on PORT
  local i
  for i in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    if [ -n "${3:-}" ] && ! alive "$(cat "$3")"; then break; fi
    sleep 0.05
  done
  echo "cluster: $2 does not answer on port $1" >&2
  return 1
}
# PostgreSQL refuses to run as root: then its files and processes belong to the postgres user.
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pg_own() { if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$@"; fi; }

# The databases and their logs live in DIR/pg, which belongs to whoever runs PostgreSQL.
start_pg() {  # NAME: starts DIR/pg/NAME
  as_pg "$bin/pg_ctl" -D "$dir/pg/$1" -l "$dir/pg/$1.log" -w start >/dev/null \
    || { cat "$dir/pg/$1.log" >&2; return 1; }
}

# A primary and a streaming replica made from it; sets primary_url and replica_url.
start_pair() {
  local i
  # Free ports below the kernel's ephemeral range unless given: an outgoing connection cannot
  # have taken one of them for a moment.
  local pport=${LUMI_CLUSTER_PG_PORT:-}
  [ -n "$pport" ] || take_port pport
  ports_taken="$ports_taken$((pport + 1)) "
  if [ -n "$port_next" ] && [ "$port_next" -le $((pport + 1)) ]; then port_next=$((pport + 2)); fi
  local rport=$((pport + 1))
  for i in $pport $rport; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$i") 2>/dev/null; then
      echo "cluster: port $i is taken; set LUMI_CLUSTER_PG_PORT to a free pair" >&2
      return 1
    fi
  done

  # The replication role's password is made here, kept in a file only its owners can read.
  local pass
  pass=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  printf '127.0.0.1:%s:replication:replicator:%s\n' "$pport" "$pass" >"$dir/pg/pgpass"
  chmod 600 "$dir/pg/pgpass"
  pg_own "$dir/pg/pgpass"

  as_pg "$bin/initdb" -D "$dir/pg/primary" -U lumi -A trust >"$dir/pg/initdb.log" 2>&1 \
    || { cat "$dir/pg/initdb.log" >&2; return 1; }
  cat >>"$dir/pg/primary/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $pport
unix_socket_directories = '$dir/pg'
wal_level = replica
max_wal_senders = 4
max_connections = 300
fsync = ${LUMI_CLUSTER_FSYNC:-off}
synchronous_commit = on
CONF
  # The gallery's role may connect from loopback; replication needs the generated password.
  cat >"$dir/pg/primary/pg_hba.conf" <<CONF
local all all trust
host replication replicator 127.0.0.1/32 scram-sha-256
host all lumi 127.0.0.1/32 trust
CONF
  start_pg primary
  echo "CREATE ROLE replicator WITH REPLICATION LOGIN PASSWORD :'pass';" \
    | as_pg "$bin/psql" -q -h 127.0.0.1 -p "$pport" -U lumi -d postgres -v ON_ERROR_STOP=1 -v pass="$pass" >/dev/null
  as_pg "$bin/createdb" -h 127.0.0.1 -p "$pport" -U lumi lumitrove

  as_pg env PGPASSFILE="$dir/pg/pgpass" "$bin/pg_basebackup" -h 127.0.0.1 -p "$pport" -U replicator \
    -D "$dir/pg/replica" -X stream -R --checkpoint=fast >"$dir/pg/basebackup.log" 2>&1 || { cat "$dir/pg/basebackup.log" >&2; return 1; }
  cat >>"$dir/pg/replica/postgresql.conf" <<CONF
port = $rport
hot_standby = on
primary_conninfo = 'host=127.0.0.1 port=$pport user=replicator passfile=$dir/pg/pgpass application_name=replica'
CONF
  start_pg replica
  primary_url="postgresql://lumi@127.0.0.1:$pport/lumitrove"
  replica_url="postgresql://lumi@127.0.0.1:$rport/lumitrove"
  cluster_env=""
}

source "$root/scripts/cluster-patroni.sh"

cmd_start() {
  dir=$1
  local n=${2:-2} i
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 755 "$dir"
  mkdir -p "$dir/pg"
  pg_own "$dir/pg"
  bin=$(pg_bindir)
  local server_bin=${LUMI_SERVER_BIN:-$root/build/server/lumitrove-server}
  [ -x "$server_bin" ] || { echo "cluster: no $server_bin (build it, or set LUMI_SERVER_BIN)" >&2; return 1; }
  if [ "$mode" = patroni ]; then start_patroni "$n"; else start_pair; fi

  local key
  key=$(sed -n 's/^ *"checkKey": *"\([^"]*\)".*/\1/p' "$root/config/settings.json")
  cat >"$dir/settings.json" <<CONF
{
  "checkKey": "$key",
  "server": {
    "db": "$primary_url",
    "dbRead": "$replica_url",
    "catalogue": "$root/assets/catalogue.json",
    "threads": 4,
    "ioThreads": 1,
    "trustedProxies": ["127.0.0.1"],
    "servers": $n,
    "drainSeconds": 5,
    ${LUMI_CLUSTER_SETTINGS:+$LUMI_CLUSTER_SETTINGS,}
    "accessLog": ""
  }
}
CONF

  local ports=""
  for i in $(seq "$n"); do
    local port
    take_port port
    "$server_bin" --settings "$dir/settings.json" --listen "127.0.0.1:$port" >/dev/null 2>"$dir/server$i.log" &
    echo $! >"$dir/server$i.pid"
    # The first one sets the schema up; the rest start once it is there.
    if [ "$i" -eq 1 ]; then wait_port "$port" "server 1" "$dir/server1.pid" || { cat "$dir/server1.log" >&2; return 1; }; fi
    ports="$ports $port"
  done
  i=0
  for port in $ports; do
    i=$((i + 1))
    wait_port "$port" "server $i" "$dir/server$i.pid" || { cat "$dir/server$i.log" >&2; return 1; }
  done

  # nginx runs the shipped deploy/nginx/lumitrove.conf with its addresses changed: TLS on a
  # loopback port with a certificate made here, an upstream line per server, and without the
  # per-address limits (every client of the cluster is 127.0.0.1; the servers' own limits stay).
  local nport hport
  take_port nport
  take_port hport
  mkdir -p "$dir/nginx"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=localhost \
    -keyout "$dir/nginx/key.pem" -out "$dir/nginx/cert.pem" >/dev/null 2>&1
  awk -v nport="$nport" -v hport="$hport" -v ports="$ports" -v d="$dir/nginx" '
    $0 == "    server 127.0.0.1:8765;" { n = split(ports, p, " "); for (i = 1; i <= n; i++) print "    server 127.0.0.1:" p[i] ";"; next }
    $0 == "    listen 443 ssl;" { print "    listen 127.0.0.1:" nport " ssl;"; next }
    $0 == "    listen 80;" { print "    listen 127.0.0.1:" hport ";"; next }
    $0 ~ /^    listen \[::\]/ || $0 ~ /^ *limit_(req|conn)/ { next }
    { gsub("/etc/letsencrypt/live/gallery.example.org/fullchain.pem", d "/cert.pem");
      gsub("/etc/letsencrypt/live/gallery.example.org/privkey.pem", d "/key.pem"); print }
  ' "$root/deploy/nginx/lumitrove.conf" >"$dir/nginx/gallery.conf"
  grep -q "listen 127.0.0.1:$nport ssl;" "$dir/nginx/gallery.conf" \
    || { echo "cluster: deploy/nginx/lumitrove.conf no longer has the lines this script edits" >&2; return 1; }
  cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes ${LUMI_CLUSTER_NGINX_WORKERS:-2};
daemon off;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/nginx/body;
  proxy_temp_path $dir/nginx/proxy;
  fastcgi_temp_path $dir/nginx/fastcgi;
  uwsgi_temp_path $dir/nginx/uwsgi;
  scgi_temp_path $dir/nginx/scgi;
  include $dir/nginx/gallery.conf;
}
CONF
  /usr/sbin/nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -e "$dir/nginx/error.log" >/dev/null 2>&1 &
  echo $! >"$dir/nginx.pid"
  wait_port "$nport" nginx "$dir/nginx.pid" || { cat "$dir/nginx/error.log" >&2; return 1; }

  cat >"$dir/cluster.env" <<CONF
PRIMARY_URL=$primary_url
REPLICA_URL=$replica_url
NGINX_PORT=$nport
SERVER_PORTS="${ports# }"
SERVERS=$n
$cluster_env
CONF
}

# Whether PID runs: a process that has exited but waits for whoever reaps orphans here (which
# may take seconds) does not.
alive() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null)" != Z ]; }

stop_pid() {  # PIDFILE SIGNAL
  [ -f "$1" ] || return 0
  local pid i
  pid=$(cat "$1")
  kill "-$2" "$pid" 2>/dev/null || true
  for i in $(seq 200); do alive "$pid" || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$1"
}

cmd_stop() {
  dir=$1
  [ -d "$dir" ] || return 0
  bin=$(pg_bindir)
  local f
  stop_pid "$dir/nginx.pid" TERM  # fast: a graceful quit waits for idle keep-alive clients
  for f in "$dir"/server*.pid; do [ -e "$f" ] && stop_pid "$f" TERM; done
  for f in replica primary; do
    [ -f "$dir/pg/$f/postmaster.pid" ] && as_pg "$bin/pg_ctl" -D "$dir/pg/$f" -m immediate stop >/dev/null 2>&1 || true
  done
  stop_patroni
}

cmd_kill_server() { stop_pid "$1/server$2.pid" KILL; }
cmd_stop_replica() { dir=$1; bin=$(pg_bindir); as_pg "$bin/pg_ctl" -D "$dir/pg/replica" -m fast -w stop >/dev/null; }
cmd_start_replica() { dir=$1; bin=$(pg_bindir); start_pg replica; }

mode=pair
verb=${1:-}
[ $# -gt 0 ] && shift
if [ "${1:-}" = --patroni ]; then
  mode=patroni
  shift
fi
case "$verb" in
  start)
    stop_dir=$1
    trap 'cmd_stop "$stop_dir"' ERR  # a start that fails half-way leaves nothing running
    cmd_start "$@"
    ;;
  stop) cmd_stop "$@" ;;
  kill-server) cmd_kill_server "$@" ;;
  stop-replica) cmd_stop_replica "$@" ;;
  start-replica) cmd_start_replica "$@" ;;
  roles | primary | kill-primary | kill-node | stop-node | start-node | restart-node | stop-etcd-member | \
    start-etcd-member | cut-primary | cut-node | heal-node | wait-healthy | mend)
    patroni_verb "$verb" "$@"
    ;;
  run)
    scratch=$(mktemp -d /tmp/lumi-cluster.XXXXXX)
    trap 'cmd_stop "$scratch"; rm -rf "$scratch"' EXIT
    trap 'exit 0' INT TERM
    trap 'cmd_stop "$scratch"' ERR
    cmd_start "$scratch" "${1:-2}"
    cat "$scratch/cluster.env"
    echo "the gallery: https://127.0.0.1:$(sed -n 's/^NGINX_PORT=//p' "$scratch/cluster.env")/tiara/ (Ctrl-C stops)"
    # A trap runs only once the command in the foreground ends: wait can be cut short, sleep cannot.
    while :; do sleep 3600 & wait $!; done
    ;;
  *) sed -n '2,43p' "$0" >&2; exit 2 ;;
esac
