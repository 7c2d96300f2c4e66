#!/usr/bin/env bash
# Runs the editor benchmarks and prints ours against plain SDL drawing the same quads. The
# frames are drawn in a real window on a private Xvfb display (:99) when one can be had, and
# headless on the software renderer otherwise. Then runs the save-file and server benchmarks.
#   bench/run.sh BUILD_DIR   (relative to the repository or absolute)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bench_bin="$build/bench/editor_bench"
[ -x "$bench_bin" ] || { echo "no $bench_bin: build the editor_bench target first" >&2; exit 1; }

work=$(mktemp -d /tmp/lumi-bench-editor.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mode=headless
if command -v Xvfb >/dev/null; then
  Xvfb :99 -screen 0 1080x1920x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e /tmp/.X11-unix/X99 ] && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e /tmp/.X11-unix/X99 ]; then
    mode=window
  else
    echo "Xvfb :99 did not start (see below); falling back to headless" >&2
    cat "$work/xvfb.log" >&2 || true
    xvfb_pid=""
  fi
else
  echo "Xvfb is not installed; falling back to headless" >&2
fi

run_bench() {
  if [ "$mode" = window ]; then
    DISPLAY=:99 LUMI_BENCH_WINDOW=1 "$bench_bin" "$@"
  else
    LUMI_BENCH_WINDOW=0 "$bench_bin" "$@"
  fi
}
if ! run_bench --benchmark_min_time="${BENCH_MIN_TIME:-1}" --benchmark_out="$work/editor.json" \
    --benchmark_out_format=json >"$work/editor.txt" 2>&1; then
  if [ "$mode" = window ]; then
    echo "the window run failed; falling back to headless" >&2
    tail -5 "$work/editor.txt" >&2
    mode=headless
    run_bench --benchmark_min_time="${BENCH_MIN_TIME:-1}" --benchmark_out="$work/editor.json" \
      --benchmark_out_format=json >"$work/editor.txt" 2>&1
  else
    cat "$work/editor.txt" >&2
    exit 1
  fi
fi

python3 - "$work/editor.json" "$mode" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
ms = {b["name"]: b["real_time"] for b in data["benchmarks"] if b.get("time_unit") == "ms"}
rows = [("delete + rebuild at 99 jewels, with its frame", "BM_DeleteAndRebuild99"),
        ("frame, canvas with 100 jewels", "BM_Frame100Jewels"),
        ("frame, whole editor screen", "BM_EditorScreenFrame")]
print(f"\neditor benchmarks ({sys.argv[2]} renderer), milliseconds")
print(f"{'':48} {'ours':>8} {'plain SDL':>10} {'ratio':>7}")
for label, name in rows:
    ours, plain = ms.get(name), ms.get(name + "_PlainSDL")
    if ours is None or plain is None:
        continue
    print(f"{label:48} {ours:8.2f} {plain:10.2f} {ours / plain:7.2f}")
PY

echo
echo "idle window on the title screen, 10 s (goal: at most 2% of a core)"
"$root/bench/idle_cpu.sh" "$build" 10

if [ -x "$build/bench/storage_bench" ]; then
  echo
  echo "save files: saveData of six designs of 100 jewels next to a plain write, flush and rename"
  "$build/bench/storage_bench" --benchmark_min_time="${BENCH_MIN_TIME:-1}"
fi

if [ -x "$root/bench/server/run.sh" ]; then
  echo
  "$root/bench/server/run.sh" "$build"
fi

if [ -x "$root/bench/server/slow_clients.sh" ]; then
  echo
  "$root/bench/server/slow_clients.sh" "$build"
fi
