#!/usr/bin/env bash
# Runs every test: starts a throw-away PostgreSQL for the storage tests (LUMI_PG_URL), then CTest,
# then the browser tests.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/postgres.sh"
pg_start
trap pg_stop EXIT
export LUMI_PG_URL
(cd "$root/$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
# The browser tests: the browser app's where it has been built (make test builds it), the
# gallery's web pages wherever Chromium is installed.
if [ -f "$root/build-web/site/index.html" ] || [ -x "${LUMI_CHROMIUM:-/usr/bin/chromium}" ]; then
  bash "$root/tests/web/run.sh" "$build"
fi
