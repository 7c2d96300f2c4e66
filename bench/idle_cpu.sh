#!/usr/bin/env bash
# Idle CPU of the windowed app on the title screen: CPU time over REPEATS samples of SECONDS
# each (default 5 x 2 s) after a 3-second settle, on a private Xvfb display. Prints each sample
# and appends a row to $LUMI_BENCH_ROWS when it is set (goal: at most 2% of a core).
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
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/lumitrove" --data-dir "$work/data" \
  --server http://127.0.0.1:9/tiara/ >/dev/null 2>&1 &
app=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
samples=()
for _ in $(seq "$repeats"); do
  t0=$(ticks)
  sleep "$secs"
  t1=$(ticks)
  samples+=("$(python3 -c "print(100.0 * ($t1 - $t0) / $(getconf CLK_TCK) / $secs)")")
done
echo "idle CPU, % of a core: ${samples[*]}"
if [ -n "${LUMI_BENCH_ROWS:-}" ]; then
  python3 - "$LUMI_BENCH_ROWS" "${samples[@]}" <<'PY'
import json, sys
row = {"name": "app: idle CPU, window on the title screen", "unit": "%core", "better": "lower", "goal": 2.0,
       "ours": [float(v) for v in sys.argv[2:]], "baseline": []}
open(sys.argv[1], "a").write(json.dumps(row) + "\n")
PY
fi
