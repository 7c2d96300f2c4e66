#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UBSan on) in their own
# build directory and runs all of them at once, each for FUZZ_SECONDS seconds (first argument
# wins), on a scratch corpus seeded from fuzz/corpus/<target>/. Fails when any target finds a
# crash, a leak, undefined behaviour or a time-out; the input that did it is kept in
# <build>/fuzz-runs/<target>/ and its log is printed. Prints each target's runs and runs a second.
set -euo pipefail
seconds=${1:-${FUZZ_SECONDS:-30}}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
targets=(form_body_fuzz signed_reply_fuzz list_reply_fuzz save_file_fuzz)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DLUMI_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

runs=$build/fuzz-runs
rm -rf "$runs"
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$runs/$t/corpus"
  (cd "$runs/$t" && exec "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$runs/$t/" corpus "$root/fuzz/corpus/$t" >log 2>&1) &
  pids[$t]=$!
done
failed=()
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs_done=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$' || echo 0)
    per_second=$(grep -m1 -o 'stat::average_exec_per_sec: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$' || echo 0)
    echo "$t: clean, $runs_done runs in ${seconds} s, $per_second a second"
  else
    failed+=("$t")
  fi
done
for t in "${failed[@]}"; do
  echo "== $t failed; inputs kept in $runs/$t/:"
  ls "$runs/$t" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true
  tail -n 60 "$runs/$t/log"
done
[ ${#failed[@]} -eq 0 ]
