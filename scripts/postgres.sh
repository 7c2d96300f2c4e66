# Starts and stops a private PostgreSQL cluster on a loopback port for tests and benchmarks.
# Source it, then call pg_start; it sets LUMI_PG_URL. The port is $LUMI_PG_PORT, else the first
# free one from 55432. Tests run with fsync off; benchmarks of production set LUMI_PG_FSYNC=on.
# Works as root (runs the server as the
# postgres user) and as an ordinary user.
pg_bindir() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] || { echo "PostgreSQL is not installed (make deps installs it)" >&2; return 1; }
  echo "$d"
}

pg_start() {
  local bin port
  bin=$(pg_bindir)
  port=${LUMI_PG_PORT:-}
  if [ -z "$port" ]; then
    # The first port from 55432 that nothing listens on: another run may hold the first.
    port=55432
    while (: </dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
  fi
  PG_DIR=$(mktemp -d /tmp/lumi-pg.XXXXXX)
  PG_RUN=""
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$PG_DIR"
    PG_RUN="runuser -u postgres --"
  fi
  $PG_RUN "$bin/initdb" -D "$PG_DIR/data" -U lumi -A trust >"$PG_DIR/initdb.log" 2>&1 \
    || { cat "$PG_DIR/initdb.log" >&2; return 1; }
  $PG_RUN "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DIR -c fsync=${LUMI_PG_FSYNC:-off} -c max_connections=200" start >/dev/null \
    || { cat "$PG_DIR/server.log" >&2; return 1; }
  $PG_RUN "$bin/createdb" -h 127.0.0.1 -p "$port" -U lumi lumitrove
  LUMI_PG_URL="postgresql://lumi@127.0.0.1:$port/lumitrove"
  export LUMI_PG_URL
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  $PG_RUN "$(pg_bindir)/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
  PG_DIR=""
}
