# shellcheck shell=bash
# The Patroni half of scripts/cluster.sh (sourced by it; uses its dir, bin, take_port, as_pg,
# pg_own, wait_port and stop_pid). Three etcd members and three PostgreSQL nodes under Patroni,
# all on 127.0.0.1. Each node reaches every etcd member through a client port of its own, so
# that dropping a node's ports cuts it from etcd as well as from its clients and peers.
#
# DIR/patroni holds node K's settings (nodeK.yml), log (nodeK.log) and pid (nodeK.pid);
# DIR/etcd the members' data, logs and pids; DIR/pg/nodeK the node's database.

patroni_nodes=3
etcd_members=3

# Reads the ports that start_patroni wrote; sets the arrays pg_port, rest_port, etcd_peer and
# etcd_client (member M's port for node K at index M*10+K).
patroni_ports() {
  # shellcheck disable=SC1091
  source "$dir/patroni/ports"
}

start_patroni() {  # N (the servers): sets primary_url, replica_url and cluster_env
  command -v patroni >/dev/null && command -v etcd >/dev/null \
    || { echo "cluster: --patroni needs patroni and etcd (make deps installs them)" >&2; return 1; }
  local k m p
  mkdir -p "$dir/patroni" "$dir/etcd"
  pg_own "$dir/patroni"
  : >"$dir/patroni/ports"
  for k in $(seq $patroni_nodes); do
    take_port p && echo "pg_port[$k]=$p" >>"$dir/patroni/ports"
    take_port p && echo "rest_port[$k]=$p" >>"$dir/patroni/ports"
  done
  for m in $(seq $etcd_members); do
    take_port p && echo "etcd_peer[$m]=$p" >>"$dir/patroni/ports"
    for k in $(seq $patroni_nodes); do take_port p && echo "etcd_client[$((m * 10 + k))]=$p" >>"$dir/patroni/ports"; done
  done
  patroni_ports

  local peers="" m_urls
  for m in $(seq $etcd_members); do peers="$peers${peers:+,}e$m=http://127.0.0.1:${etcd_peer[$m]}"; done
  echo "$peers" >"$dir/etcd/peers"
  for m in $(seq $etcd_members); do
    m_urls=""
    for k in $(seq $patroni_nodes); do m_urls="$m_urls${m_urls:+,}http://127.0.0.1:${etcd_client[$((m * 10 + k))]}"; done
    echo "$m_urls" >"$dir/etcd/e$m.urls"
    start_etcd_member "$m" new
  done
  for m in $(seq $etcd_members); do wait_port "${etcd_client[$((m * 10 + 1))]}" "etcd member $m" "$dir/etcd/e$m.pid"; done
  # Patroni wants the members to have agreed on the cluster's version.
  local i
  for i in $(seq 200); do
    curl -sf --max-time 1 "http://127.0.0.1:${etcd_client[11]}/version" | grep -q '"etcdcluster":"3' && break
    sleep 0.1
  done

  # The replication role's password is made here, kept in files only their owners can read.
  local pass
  pass=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  for k in $(seq $patroni_nodes); do
    local hosts=""
    for m in $(seq $etcd_members); do hosts="$hosts${hosts:+,}127.0.0.1:${etcd_client[$((m * 10 + k))]}"; done
    mkdir -p "$dir/pg/sock$k"
    pg_own "$dir/pg/sock$k"
    # ttl, loop_wait and retry_timeout make a lost primary's leader key expire within 8 s; a
    # node that cannot reach etcd for retry_timeout demotes itself.
    (umask 077 && cat >"$dir/patroni/node$k.yml") <<CONF
scope: lumi
name: node$k
log:
  level: WARNING
restapi:
  listen: 127.0.0.1:${rest_port[$k]}
  connect_address: 127.0.0.1:${rest_port[$k]}
etcd3:
  hosts: $hosts
  use_proxies: true
bootstrap:
  dcs:
    ttl: 8
    loop_wait: 1
    retry_timeout: 3
    maximum_lag_on_failover: 16777216
    synchronous_mode: true
    postgresql:
      use_pg_rewind: true
      use_slots: true
      parameters:
        fsync: 'on'
        synchronous_commit: 'on'
        wal_level: replica
        hot_standby: 'on'
        wal_log_hints: 'on'
        max_connections: 300
        max_wal_senders: 10
        max_replication_slots: 10
        wal_keep_size: 128MB
        # A node cut off the network must notice its peers are gone within seconds: a primary
        # stepping down waits for its walsenders, which otherwise wait a minute for a reply.
        wal_sender_timeout: 5s
        wal_receiver_timeout: 5s
  initdb:
    - encoding: UTF8
  pg_hba:
    - local all all trust
    - host replication replicator 127.0.0.1/32 scram-sha-256
    - host all lumi 127.0.0.1/32 trust
postgresql:
  listen: 127.0.0.1:${pg_port[$k]}
  connect_address: 127.0.0.1:${pg_port[$k]}
  data_dir: $dir/pg/node$k
  bin_dir: $bin
  pgpass: $dir/pg/pgpass$k
  use_unix_socket: true
  authentication:
    superuser:
      username: lumi
    replication:
      username: replicator
      password: $pass
    rewind:
      username: lumi
  parameters:
    unix_socket_directories: '$dir/pg/sock$k'
CONF
    pg_own "$dir/patroni/node$k.yml"
    start_patroni_node "$k"
    # The first node bootstraps the cluster; the others copy it once it is primary.
    if [ "$k" -eq 1 ]; then patroni_wait_primary 60 >/dev/null; fi
  done
  patroni_wait_healthy 90
  local leader
  leader=$(patroni_wait_primary 10)
  as_pg "$bin/createdb" -h 127.0.0.1 -p "${pg_port[$leader]}" -U lumi lumitrove

  local hosts=""
  for k in $(seq $patroni_nodes); do hosts="$hosts${hosts:+,}127.0.0.1:${pg_port[$k]}"; done
  primary_url="postgresql://lumi@$hosts/lumitrove?target_session_attrs=read-write"
  replica_url="postgresql://lumi@$hosts/lumitrove?target_session_attrs=prefer-standby"
  local pgs="" rests="" etcds=""
  for k in $(seq $patroni_nodes); do pgs="$pgs ${pg_port[$k]}" rests="$rests ${rest_port[$k]}"; done
  for m in $(seq $etcd_members); do etcds="$etcds ${etcd_client[$((m * 10 + 1))]}"; done
  cluster_env="NODE_PG_PORTS=\"${pgs# }\"
NODE_REST_PORTS=\"${rests# }\"
ETCD_PORTS=\"${etcds# }\""
}

start_etcd_member() {  # M new|existing
  local m=$1 urls peers
  patroni_ports
  # Read here: a command put in the background reads its arguments later, in its own shell.
  urls=$(cat "$dir/etcd/e$m.urls")
  peers=$(cat "$dir/etcd/peers")
  etcd --name "e$m" --data-dir "$dir/etcd/e$m" \
    --listen-peer-urls "http://127.0.0.1:${etcd_peer[$m]}" --initial-advertise-peer-urls "http://127.0.0.1:${etcd_peer[$m]}" \
    --listen-client-urls "$urls" --advertise-client-urls "$urls" \
    --initial-cluster "$peers" --initial-cluster-state "$2" --initial-cluster-token lumi \
    --heartbeat-interval 100 --election-timeout 1000 >"$dir/etcd/e$m.log" 2>&1 &
  echo $! >"$dir/etcd/e$m.pid"
  disown $!  # killed on purpose; the shell of `run` says nothing of it
}

start_patroni_node() {  # K
  local k=$1
  # setpriv execs, so the pid is Patroni's own.
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=postgres --regid=postgres --init-groups patroni "$dir/patroni/node$k.yml" >>"$dir/patroni/node$k.log" 2>&1 &
  else
    patroni "$dir/patroni/node$k.yml" >>"$dir/patroni/node$k.log" 2>&1 &
  fi
  echo $! >"$dir/patroni/node$k.pid"
  disown $!
}

# One line per member the cluster knows: NODE ROLE STATE LAG (bytes; 0 for the primary).
# Asks every node's REST API in turn, so that it works with any one of them gone.
patroni_roles() {
  patroni_ports
  local k out
  for k in $(seq $patroni_nodes); do
    [ -f "$dir/patroni/cut$k" ] && continue
    out=$(curl -sf --max-time 1 "http://127.0.0.1:${rest_port[$k]}/cluster" 2>/dev/null) || continue
    jq -r '.members[] | "\(.name | ltrimstr("node")) \(.role) \(.state) \(if .lag == null then 0 else .lag end)"' <<<"$out"
    return 0
  done
  return 1
}

patroni_wait_primary() {  # S: prints the primary's number once there is one
  local end=$((SECONDS + $1)) line
  while [ $SECONDS -lt "$end" ]; do
    line=$(patroni_roles 2>/dev/null | awk '$2 == "leader" && $3 == "running" { print $1 }' || true)
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    sleep 0.2
  done
  echo "cluster: no primary within $1 s" >&2
  return 1
}

patroni_wait_healthy() {  # S: a primary and two standbys streaming from it, one synchronously
  local end=$((SECONDS + ${1:-60})) roles leader streams=""
  patroni_ports
  while [ $SECONDS -lt "$end" ]; do
    roles=$(patroni_roles 2>/dev/null || true)
    leader=$(awk '$2 == "leader" && $3 == "running" { print $1 }' <<<"$roles")
    if [ -n "$leader" ] && awk '$2 == "sync_standby" && $3 == "running" { s++ } $2 == "replica" && $3 == "running" { r++ }
                                END { exit !(s == 1 && r == 1) }' <<<"$roles"; then
      # Patroni's "running" standby may still be about to rewind: the primary's own view decides.
      streams=$(as_pg "$bin/psql" -h "$dir/pg/sock$leader" -p "${pg_port[$leader]}" -U lumi -d postgres -Atc \
        "SELECT count(*) FILTER (WHERE state = 'streaming'), count(*) FILTER (WHERE sync_state = 'sync') FROM pg_stat_replication" \
        2>/dev/null || true)
      [ "$streams" = "2|1" ] && return 0
    fi
    sleep 0.2
  done
  echo "cluster: not a primary and two streaming standbys within ${1:-60} s (streaming|sync: $streams):" >&2
  echo "$roles" >&2
  return 1
}

kill_patroni_node() {  # K: SIGKILL its Patroni, then its PostgreSQL and every child of it
  local k=$1 pm
  stop_pid "$dir/patroni/node$k.pid" KILL
  if [ -f "$dir/pg/node$k/postmaster.pid" ]; then
    pm=$(head -1 "$dir/pg/node$k/postmaster.pid")
    if [ -n "$pm" ] && alive "$pm"; then
      kill -KILL "$pm" $(ps -o pid= --ppid "$pm") 2>/dev/null || true
    fi
  fi
}

stop_patroni_node() {  # K: Patroni's own shutdown (it stops PostgreSQL first)
  local k=$1 pid i
  [ -f "$dir/patroni/node$k.pid" ] || return 0
  pid=$(cat "$dir/patroni/node$k.pid")
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 600); do alive "$pid" || break; sleep 0.05; done
  kill_patroni_node "$k"
}

nft_table() { echo "lumi_cluster_$(basename "$dir" | tr -c 'A-Za-z0-9\n' _)"; }

cut_node() {  # K: drops every packet to or from node K's PostgreSQL, REST and etcd client ports
  local k=$1 m ports t
  [ "$(id -u)" -eq 0 ] && command -v nft >/dev/null \
    || { echo "cluster: cutting a node needs root and nftables (make deps installs nftables)" >&2; return 1; }
  patroni_ports
  ports="${pg_port[$k]}, ${rest_port[$k]}"
  for m in $(seq $etcd_members); do ports="$ports, ${etcd_client[$((m * 10 + k))]}"; done
  t=$(nft_table)
  nft add table inet "$t"
  nft add chain inet "$t" in "{ type filter hook input priority -10 ; }"
  nft add chain inet "$t" out "{ type filter hook output priority -10 ; }"
  for c in in out; do
    nft add rule inet "$t" "$c" tcp dport "{ $ports }" counter drop comment "\"node$k\""
    nft add rule inet "$t" "$c" tcp sport "{ $ports }" counter drop comment "\"node$k\""
  done
  touch "$dir/patroni/cut$k"
}

heal_node() {  # K
  local k=$1 t c h
  t=$(nft_table)
  for c in in out; do
    for h in $(nft -a list chain inet "$t" "$c" 2>/dev/null | sed -n "s/.*comment \"node$k\" # handle \([0-9]*\)/\1/p"); do
      nft delete rule inet "$t" "$c" handle "$h"
    done
  done
  rm -f "$dir/patroni/cut$k"
}

stop_patroni() {
  [ -d "$dir/patroni" ] || return 0
  local k m
  for k in $(seq $patroni_nodes); do kill_patroni_node "$k"; done
  for k in $(seq $patroni_nodes); do
    [ -f "$dir/pg/node$k/postmaster.pid" ] && as_pg "$bin/pg_ctl" -D "$dir/pg/node$k" -m immediate stop >/dev/null 2>&1 || true
  done
  for m in $(seq $etcd_members); do stop_pid "$dir/etcd/e$m.pid" KILL; done
  if [ "$(id -u)" -eq 0 ] && command -v nft >/dev/null; then nft delete table inet "$(nft_table)" 2>/dev/null || true; fi
}

# Undoes every break: heals cut nodes and starts the etcd members and nodes that are not running.
mend() {
  local k m
  for k in $(seq $patroni_nodes); do [ -f "$dir/patroni/cut$k" ] && heal_node "$k"; done
  for m in $(seq $etcd_members); do alive "$(cat "$dir/etcd/e$m.pid" 2>/dev/null || echo 0)" || start_etcd_member "$m" existing; done
  for k in $(seq $patroni_nodes); do
    alive "$(cat "$dir/patroni/node$k.pid" 2>/dev/null || echo 0)" || start_patroni_node "$k"
  done
}

patroni_verb() {  # VERB DIR [ARG]
  local verb=$1 k
  dir=$(cd "$2" && pwd)
  bin=$(pg_bindir)
  [ -f "$dir/patroni/ports" ] || { echo "cluster: $dir was not started with --patroni" >&2; return 1; }
  case "$verb" in
    roles) patroni_roles ;;
    primary) patroni_wait_primary 30 ;;
    kill-primary) k=$(patroni_wait_primary 30) && kill_patroni_node "$k" && echo "$k" ;;
    kill-node) kill_patroni_node "$3" ;;
    stop-node) stop_patroni_node "$3" ;;
    start-node) start_patroni_node "$3" ;;
    restart-node) stop_patroni_node "$3" && start_patroni_node "$3" ;;
    stop-etcd-member) stop_pid "$dir/etcd/e$3.pid" TERM ;;
    start-etcd-member) start_etcd_member "$3" existing ;;
    cut-primary) k=$(patroni_wait_primary 30) && cut_node "$k" && echo "$k" ;;
    cut-node) cut_node "$3" ;;
    heal-node) heal_node "$3" ;;
    wait-healthy) patroni_wait_healthy "${3:-60}" ;;
    mend) mend ;;
  esac
}
