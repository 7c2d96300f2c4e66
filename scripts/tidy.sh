#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source of the libraries, the app and
# the server, JOBS at a time, with the compile commands of a clang build (configured in
# build-clang when it is not there yet). Prints each finding and fails when there is any; a
# source unchanged since a clean run is not checked again (scripts/tidy_cache.py).
#   tidy.sh [JOBS] [FILE...]   (no FILE: all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
shift || true
build=${TIDY_BUILD:-$root/build-clang}
if [ ! -f "$build/compile_commands.json" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cd "$root"
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files 'platform/*.cpp' 'common/*.cpp' 'editor/*.cpp' 'storage/*.cpp' 'gallery/*.cpp' \
                                     'share/*.cpp' 'app/*.cpp' 'server/*.cpp' | grep -v '/web/')
fi
python3 "$root/scripts/tidy_cache.py" "$root" "$build" "$jobs" "${files[@]}"
