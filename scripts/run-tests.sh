#!/usr/bin/env bash
# Runs every test of a build: starts a throw-away PostgreSQL for the storage tests (LUMI_PG_URL),
# then CTest and, beside it, the browser tests (their output follows CTest's).
#   run-tests.sh [BUILD] [--label LABEL]   (LABEL: only CTest's tests of that label, e.g. the
#                                           binary test_server, and no browser tests)
set -euo pipefail
build=build
label=""
while [ $# -gt 0 ]; do
  case "$1" in
    --label) label=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/postgres.sh"
pg_start
web_pid=""
web_log=$(mktemp /tmp/lumi-web-tests.XXXXXX)
cleanup() {
  [ -n "$web_pid" ] && kill "$web_pid" 2>/dev/null && wait "$web_pid" 2>/dev/null
  rm -f "$web_log"
  pg_stop
}
trap cleanup EXIT
export LUMI_PG_URL
# The browser tests: the browser app's where it has been built (make test builds it), the
# gallery's web pages wherever Chromium is installed.
if [ -z "$label" ] && { [ -f "$root/build-web/site/index.html" ] || [ -x "${LUMI_CHROMIUM:-/usr/bin/chromium}" ]; }; then
  bash "$root/tests/web/run.sh" "$build" >"$web_log" 2>&1 &
  web_pid=$!
fi
ctest_args=(--output-on-failure -j "$(nproc)" --timeout 600)
[ -n "$label" ] && ctest_args+=(-L "^${label}\$")
ctest_rc=0
(cd "$root/$build" && ctest "${ctest_args[@]}") || ctest_rc=$?
web_rc=0
if [ -n "$web_pid" ]; then
  wait "$web_pid" || web_rc=$?
  web_pid=""
  echo "== browser tests"
  cat "$web_log"
  [ $web_rc = 0 ] || echo "the browser tests failed"
fi
[ $ctest_rc = 0 ] && [ $web_rc = 0 ]
