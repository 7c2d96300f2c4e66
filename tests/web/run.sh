#!/usr/bin/env bash
# The browser build's end-to-end tests: headless Chromium (puppeteer-core) against a real
# lumitrove-server that serves build-web/site with --web. Usage: run.sh [DESKTOP_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
export LUMI_SERVER_BIN=$build/server/lumitrove-server
export LUMI_WEB_SITE=${LUMI_WEB_SITE:-$root/build-web/site}
[ -f "$LUMI_WEB_SITE/index.html" ] || { echo "no browser build in $LUMI_WEB_SITE: run make web" >&2; exit 2; }
cd "$here"
# Installed from the committed lock file, again only when it changed.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.lock-installed; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.lock-installed
fi
node --test app.test.js
