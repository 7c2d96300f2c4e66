# What the server benchmarks share. Source it with the build folder as the first argument: it
# sets root, build (absolute) and server_bin (BENCH_SERVER_BIN when set), and exits when the
# server has not been built.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
server_bin=${BENCH_SERVER_BIN:-$build/server/lumitrove-server}
[ -x "$server_bin" ] || { echo "no $server_bin: build the lumitrove-server target first" >&2; exit 1; }

# The end of every wrk script here: prints "RESULT rps p99_ms non2xx socket_errors".
wrk_result_lua() {
  cat <<'LUA'
done = function(summary, latency, requests)
  io.write(string.format("RESULT %.1f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(99) / 1000, summary.errors.status,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
LUA
}

# A wrk script that POSTs one form body.
post_lua() { # file body
  {
    cat <<LUA
wrk.method = "POST"
wrk.body = [[$2]]
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
    wrk_result_lua
  } >"$1"
}

# Where the servers under test (ours, nginx, PostgreSQL) run and where the load generators
# run: the first and second half of the machine, or the taskset lists BENCH_SERVE_CORES and
# BENCH_LOAD_CORES (for a machine shared with other work). SERVE_COUNT and LOAD_COUNT are
# how many cores each list names. nginx's "worker_cpu_affinity auto" binds its workers to the
# machine's first cores whatever taskset gave it, unless a mask names the cores: SERVE_MASK
# (CPU 0 rightmost).
core_list() { # taskset list, e.g. 0-3,8: prints the count of cores and their mask
  python3 -c 'import sys
cpus = set()
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    cpus.update(range(int(a), int(b or a) + 1))
print(len(cpus), "".join("1" if c in cpus else "0" for c in reversed(range(max(cpus) + 1))))' "$1"
}
bench_half=$(($(nproc) / 2))
SERVE_CORES=${BENCH_SERVE_CORES:-0-$((bench_half - 1))}
LOAD_CORES=${BENCH_LOAD_CORES:-$bench_half-$(($(nproc) - 1))}
read -r SERVE_COUNT SERVE_MASK < <(core_list "$SERVE_CORES")
read -r LOAD_COUNT _ < <(core_list "$LOAD_CORES")
# Runs a command (a shell function too) with this shell's processes pinned to the serving cores,
# so whatever it starts (PostgreSQL) stays there.
on_serve_cores() {
  local mask
  mask=$(taskset -p $$ | awk '{print $NF}')
  taskset -pc "$SERVE_CORES" $$ >/dev/null
  "$@"
  local rc=$?
  taskset -p "$mask" $$ >/dev/null
  return $rc
}

# The run's scratch folder in $work (readable by nginx's workers), and where the rows go: a
# caller that was given no LUMI_BENCH_ROWS (bench/run.sh gives one) keeps its own and prints
# them at the end with print_own_rows.
bench_work() { # name
  work=$(mktemp -d "/tmp/lumi-bench-$1.XXXXXX")
  chmod 755 "$work"
  own_rows=""
  if [ -z "${LUMI_BENCH_ROWS:-}" ]; then
    export LUMI_BENCH_ROWS="$work/rows.jsonl"
    own_rows=1
  fi
}
# bench_work NAME, for a benchmark that starts one server: its pid goes in server_pid, and on
# exit the server is stopped and the scratch folder removed.
bench_work_one_server() { # name
  bench_work "$1"
  server_pid=""
  trap 'stop_server_and_work' EXIT
}
stop_server_and_work() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
print_own_rows() {
  if [ -n "$own_rows" ]; then
    echo
    python3 "$root/bench/rows.py" "$LUMI_BENCH_ROWS"
  fi
}
