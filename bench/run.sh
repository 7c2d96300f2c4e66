#!/usr/bin/env bash
# Runs the editor benchmarks and prints ours against plain SDL drawing the same quads. The
# frames are drawn in a real window on a private Xvfb display (:99) when one can be had, and
# headless on the software renderer otherwise. Then runs the save-file, album-memory and
# server benchmarks.
#   bench/run.sh [BUILD_DIR] [--json FILE]   (BUILD_DIR relative to the repository or absolute)
# Every benchmark appends its rows to $LUMI_BENCH_ROWS; at the end bench/rows.py prints them as
# one table (ours, the baseline, min and median over the repeats, the ratio and the goal), and
# writes them as JSON with --json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build
json_out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --json) json_out=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
REPEATS=${BENCH_REPEATS:-5}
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
export LUMI_BENCH_ROWS="$work/rows.jsonl"
: >"$LUMI_BENCH_ROWS"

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
gbench_args=(--benchmark_min_time="${BENCH_MIN_TIME:-0.5}" --benchmark_repetitions="$REPEATS"
             --benchmark_enable_random_interleaving=true)
if ! run_bench "${gbench_args[@]}" --benchmark_out="$work/editor.json" \
    --benchmark_out_format=json >"$work/editor.txt" 2>&1; then
  if [ "$mode" = window ]; then
    echo "the window run failed; falling back to headless" >&2
    tail -5 "$work/editor.txt" >&2
    mode=headless
    run_bench "${gbench_args[@]}" --benchmark_out="$work/editor.json" \
      --benchmark_out_format=json >"$work/editor.txt" 2>&1
  else
    cat "$work/editor.txt" >&2
    exit 1
  fi
fi

rows="$root/bench/gbench_rows.py"
"$rows" "$work/editor.json" "$LUMI_BENCH_ROWS" "editor: rebuild of 99 jewel views vs a raw frame ($mode)" \
  BM_DeleteAndRebuild99 BM_DeleteAndRebuild99_PlainSDL 0.25
"$rows" "$work/editor.json" "$LUMI_BENCH_ROWS" "editor: frame, canvas with 100 jewels ($mode)" \
  BM_Frame100Jewels BM_Frame100Jewels_PlainSDL 1.2
"$rows" "$work/editor.json" "$LUMI_BENCH_ROWS" "editor: frame, 100 jewels and 6 gallery previews ($mode)" \
  BM_EditorScreenFrame BM_EditorScreenFrame_PlainSDL 1.2

# Idle CPU of the window on the title screen: one row of REPEATS samples of 2 s each (10 s in all).
"$root/bench/idle_cpu.sh" "$build" 2 "$REPEATS"

if [ -x "$build/bench/storage_bench" ]; then
  "$build/bench/storage_bench" "${gbench_args[@]}" --benchmark_out="$work/storage.json" \
    --benchmark_out_format=json >"$work/storage.txt" 2>&1
  "$rows" "$work/storage.json" "$LUMI_BENCH_ROWS" "storage: saveData, 6 designs x 100 jewels, vs write+fsync+rename" \
    BM_saveData BM_plainWriteFlushRename 1.5
fi

if [ -x "$build/bench/album_memory_bench" ]; then
  "$build/bench/album_memory_bench" "$build/lumitrove" 400 "$LUMI_BENCH_ROWS" "$REPEATS" >"$work/album.txt" 2>&1 ||
    { cat "$work/album.txt" >&2; echo "album picture memory above its limit" >&2; }
fi

if [ -x "$build/bench/history_bench" ]; then
  echo
  echo "edit history: undo of a clear of 100 jewels; memory after 200 steps (history_bytes)"
  "$build/bench/history_bench" --benchmark_min_time="${BENCH_MIN_TIME:-1}"
fi

if [ -x "$root/bench/server/run.sh" ]; then
  echo
  "$root/bench/server/run.sh" "$build"
fi

# A day's mix through nginx with TLS: listings while others like, upload and browse.
if [ -x "$root/bench/server/day.sh" ]; then
  echo
  "$root/bench/server/day.sh" "$build"
fi

if [ -x "$root/bench/server/slow_clients.sh" ]; then
  echo
  "$root/bench/server/slow_clients.sh" "$build"
fi

# The pictures: cold drawings in process, the storm of cold pictures against others' requests,
# and Lighthouse over the web pages (where Chromium is installed).
if [ -x "$build/bench/picture_bench" ]; then
  echo
  "$build/bench/picture_bench" "$LUMI_BENCH_ROWS" "$REPEATS"
fi
[ -x "$root/bench/server/picture_storm.sh" ] && "$root/bench/server/picture_storm.sh" "$build"
# Rooms: 100 rooms of 4 people editing at 10 edits a second each, over WebSockets.
[ -x "$root/bench/server/rooms.sh" ] && [ -x "$build/bench/room_load" ] && "$root/bench/server/rooms.sh" "$build"
[ -x "${LUMI_CHROMIUM:-/usr/bin/chromium}" ] && "$root/bench/web/lighthouse.sh" "$build"

# Several servers behind nginx on a primary and its replica: its own table.
if [ -x "$root/bench/server/cluster.sh" ]; then
  echo
  "$root/bench/server/cluster.sh" "$build"
fi

echo
# The browser app's first load, when it has been built (make web) and its test driver is there.
if [ -f "$root/build-web/site/index.html" ] && [ -d "$root/tests/web/node_modules" ]; then
  LUMI_SERVER_BIN="$build/server/lumitrove-server" node "$root/bench/web/first-load.js" "$work/web" >&2
fi

python3 "$root/bench/rows.py" "$LUMI_BENCH_ROWS" ${json_out:+--json "$json_out"}
