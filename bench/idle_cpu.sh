#!/usr/bin/env bash
# Idle CPU of the windowed app: CPU time over REPEATS samples of SECONDS each (default 5 x 2 s)
# after a 3-second settle, on a private Xvfb display. Two rows: on the title screen (goal: at
# most 2% of a core), and in the editor with the mouse button held still over the design
# (goal: under 5%). Prints each sample and appends the rows to $LUMI_BENCH_ROWS when it is set.
#   bench/idle_cpu.sh BUILD_DIR [SECONDS] [REPEATS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
secs=${2:-2}
repeats=${3:-5}
work=$(mktemp -d /tmp/lumi-bench-idle.XXXXXX)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# measure NAME GOAL: samples the running app's CPU and prints (and keeps) a row.
measure() {
  local samples=()
  for _ in $(seq "$repeats"); do
    t0=$(ticks)
    sleep "$secs"
    t1=$(ticks)
    samples+=("$(python3 -c "print(100.0 * ($t1 - $t0) / $(getconf CLK_TCK) / $secs)")")
  done
  echo "$1, % of a core: ${samples[*]}"
  if [ -n "${LUMI_BENCH_ROWS:-}" ]; then
    python3 - "$LUMI_BENCH_ROWS" "$1" "$2" "${samples[@]}" <<'PY'
import json, sys
row = {"name": "app: " + sys.argv[2], "unit": "%core", "better": "lower", "goal": float(sys.argv[3]),
       "ours": [float(v) for v in sys.argv[4:]], "baseline": []}
open(sys.argv[1], "a").write(json.dumps(row) + "\n")
PY
  fi
}
start_app() {
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/lumitrove" --data-dir "$work/$1" \
    --server http://127.0.0.1:9/tiara/ >/dev/null 2>&1 &
  app=$!
  sleep 3
}
stop_app() {
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null || true
  app=""
}

start_app data
measure "idle CPU, window on the title screen" 2.0
stop_app

# The editor, reached by itself: a tutorial state of 1 moves on from the title screen.
mkdir -p "$work/editor"
printf '\xEF\xBB\xBF{"strKeyTtrEnd":1}' >"$work/editor/prefs.json"
start_app editor
geometry=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^Lumitrove$' getwindowgeometry --shell)
eval "$geometry"
DISPLAY=$display xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 2 / 5)) mousedown 1
sleep 0.5
measure "CPU with the mouse button held still over the design" 5.0
DISPLAY=$display xdotool mouseup 1
stop_app
