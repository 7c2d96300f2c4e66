#!/usr/bin/env bash
# Idle CPU of the windowed app on the title screen: CPU time over SECONDS (default 10) after a
# 3-second settle, on a private Xvfb display. Prints one line: "idle CPU: P% of a core".
#   bench/idle_cpu.sh BUILD_DIR [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
secs=${2:-10}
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
t0=$(ticks)
sleep "$secs"
t1=$(ticks)
python3 -c "print('idle CPU: %.2f%% of a core' % (100.0 * ($t1 - $t0) / $(getconf CLK_TCK) / $secs))"
