#!/usr/bin/env bash
# Runs every test of a build: starts a throw-away PostgreSQL for the storage tests (LUMI_PG_URL),
# then CTest, then the browser tests (after CTest, not beside it: Chromium's page scripts run
# against time-outs, and on a two-core machine CTest's own jobs take the cores they need).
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
trap pg_stop EXIT
export LUMI_PG_URL
ctest_args=(--output-on-failure -j "$(nproc)" --timeout 600)
[ -n "$label" ] && ctest_args+=(-L "^${label}\$")
(cd "$root/$build" && ctest "${ctest_args[@]}")
# The browser tests: the browser app's where it has been built (make test builds it), the
# gallery's web pages wherever Chromium is installed.
if [ -z "$label" ] && { [ -f "$root/build-web/site/index.html" ] || [ -x "${LUMI_CHROMIUM:-/usr/bin/chromium}" ]; }; then
  bash "$root/tests/web/run.sh" "$build"
fi
