#!/usr/bin/env bash
# Guards against: `make run PORT=...` not handing the port to both the server and the app; the
# app opening before the server answers; a taken port going unnoticed (the app then talks to
# whatever holds it) instead of a clear stop.
#   tests/scripts/run_local_test.sh SOURCE_DIR BUILD_DIR
# Runs without a display, so the app stops at its window; what it printed before shows the
# order of events.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d /tmp/lumi-run-local.XXXXXX)
holder=""
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- output:" >&2; cat "$work/out.txt" >&2; exit 1; }
taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 12000))  # below the kernel's ephemeral ports
    taken "$p" || { echo "$p"; return; }
  done
}

# A free port: the server gets it, the app is started against it only after it answers.
port=$(free_port)
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LUMI_RUN_DATA="$work/data" \
  timeout 60 bash "$src/scripts/run-local.sh" "$build" "$port" >"$work/out.txt" 2>&1
rc=$?
set -e
[ "$rc" -ne 124 ] || fail "run-local did not finish"
grep -q "server answering on http://127.0.0.1:$port/" "$work/out.txt" || fail "the server was not waited for on port $port"
answered=$(grep -n "server answering" "$work/out.txt" | cut -d: -f1)
window=$(grep -n "cannot open a window" "$work/out.txt" | cut -d: -f1)
[ -n "$window" ] || fail "the app was not started"
[ "$answered" -lt "$window" ] || fail "the app started before the server answered"
[ -f "$work/data/lumitrove.db" ] || fail "the server did not use LUMI_RUN_DATA"
# The server is stopped with the app.
if taken "$port"; then fail "the server still listens on $port"; fi

# A taken port: a clear message naming it, and neither server nor app is started.
# (The holder is a server of our own; should its port be grabbed meanwhile, another is tried.)
for attempt in 1 2 3 4 5; do
  port=$(free_port)
  "$build/server/lumitrove-server" --settings "$src/config/settings.json" --db "sqlite:$work/holder$attempt.db" \
    --listen "127.0.0.1:$port" >"$work/holder$attempt.log" 2>&1 &
  holder=$!
  for _ in $(seq 200); do
    taken "$port" && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.05
  done
  taken "$port" && break
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
done
[ -n "$holder" ] || { cat "$work"/holder*.log >&2; fail "could not take a port for the test"; }
set +e
env -u DISPLAY LUMI_RUN_DATA="$work/data2" timeout 60 bash "$src/scripts/run-local.sh" "$build" "$port" >"$work/out.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a taken port gave exit code $rc, not 1"
grep -q "port $port on 127.0.0.1 is already taken" "$work/out.txt" || fail "no message about the taken port"
grep -q "cannot open a window" "$work/out.txt" && fail "the app was started on a taken port"
[ ! -e "$work/data2" ] || fail "the server was started on a taken port"

# Not a port at all.
set +e
bash "$src/scripts/run-local.sh" "$build" "80a" >"$work/out.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "PORT must be a number" "$work/out.txt" || fail "a bad PORT was not refused"
echo "run-local: all cases pass"
exit 0
