#!/usr/bin/env bash
# `make web`: builds the browser app into build-web/ (the compile) and build-web/site/ (what
# a web server serves: index.html, the service worker, the manifest and icons, and the
# content-hashed, precompressed app files). Installs what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-web}
prefix=$(bash "$root/scripts/web/install-deps.sh" | tail -n 1)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EM_CACHE=${EM_CACHE:-$HOME/.cache/lumitrove-web/em-cache}
bash "$root/scripts/web/fonts.sh" "$out/fonts" 2>/dev/null
if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_WEB_PREFIX="$prefix" \
    -DLUMI_WEB_FONTS="$out/fonts" >/dev/null
fi
cmake --build "$out" -j "$(nproc)"
bash "$root/scripts/web/package.sh" "$out" "$out/site"
