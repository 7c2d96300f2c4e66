#!/usr/bin/env bash
# The browser tests: headless Chromium (puppeteer-core) against a real lumitrove-server, for
# the gallery's web pages and, when it has been built, the browser app that the server serves
# from build-web/site with --web. Usage: run.sh [DESKTOP_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
export LUMI_SERVER_BIN=$build/server/lumitrove-server
export LUMITROVE_BIN=$build/lumitrove
export LUMI_WEB_SITE=${LUMI_WEB_SITE:-$root/build-web/site}
cd "$here"
# Installed from the committed lock file, again only when it changed.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.lock-installed; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.lock-installed
fi
# Lighthouse has a lock file of its own (lighthouse/), so the two sets update apart.
if [ ! -f lighthouse/node_modules/.package-lock.json ] || ! cmp -s lighthouse/package-lock.json lighthouse/node_modules/.lock-installed; then
  (cd lighthouse && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.lock-installed)
fi
# The gallery's web pages need no browser build; the app's tests do.
if [ -f "$LUMI_WEB_SITE/index.html" ]; then
  node --test pages.test.js console.test.js app.test.js worker.test.js layout.test.js rooms.test.js lighthouse/audit.test.js
else
  echo "no browser build in $LUMI_WEB_SITE (make web): testing the gallery's web pages only" >&2
  node --test pages.test.js console.test.js lighthouse/audit.test.js
fi
