# What the server benchmarks share. Source it with the build folder as the first argument: it
# sets root, build (absolute) and server_bin (BENCH_SERVER_BIN when set), and exits when the
# server has not been built.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
server_bin=${BENCH_SERVER_BIN:-$build/server/lumitrove-server}
[ -x "$server_bin" ] || { echo "no $server_bin: build the lumitrove-server target first" >&2; exit 1; }

# A wrk script that POSTs one form body and prints "RESULT rps p99_ms non2xx socket_errors".
post_lua() { # file body
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = [[$2]]
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
done = function(summary, latency, requests)
  io.write(string.format("RESULT %.1f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(99) / 1000, summary.errors.status,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
LUA
}
