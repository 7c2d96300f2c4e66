#!/usr/bin/env bash
# Lays out the served site from a browser build: the app's files under names that carry a
# hash of their content (so they can be cached for a year), a gzip copy beside each
# compressible file, and index.html and the service worker filled in with those names.
# Usage: package.sh BUILD_DIR SITE_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
site=$2
rm -rf "$site"
mkdir -p "$site/icons"
declare -A names
for f in lumitrove.js lumitrove.wasm lumitrove.data; do
  hash=$(sha256sum "$build/$f" | cut -c1-12)
  name="${f%.*}.$hash.${f##*.}"
  cp "$build/$f" "$site/$name"
  names[$f]=$name
done
cp "$root"/web/shell/icons/*.png "$site/icons/"
cp "$root/web/shell/manifest.webmanifest" "$root/web/shell/app.js" "$root/web/shell/offline.html" "$site/"
# The notices of what the app carries, beside it: its own licence, and the copyright file of
# each library and font compiled into it, as Debian ships them with the same sources
# (packaging/copyright names them).
mkdir -p "$site/licenses"
cp "$root/LICENSE" "$site/licenses/Lumitrove.txt"
for notice in SDL2:libsdl2-2.0-0 SDL2_image:libsdl2-image-2.0-0 SDL2_ttf:libsdl2-ttf-2.0-0 freetype:libfreetype6 \
  zlib:zlib1g libpng:libpng16-16 libjpeg-turbo:libjpeg62-turbo DejaVu:fonts-dejavu-core \
  DroidSansFallback:fonts-droid-fallback; do
  copyright=/usr/share/doc/${notice#*:}/copyright
  [ -f "$copyright" ] || { echo "package.sh: $copyright is missing (install ${notice#*:})" >&2; exit 1; }
  cp "$copyright" "$site/licenses/${notice%%:*}.txt"
done
# The service worker's cache is named after everything it holds, so any change replaces it.
version=$(find "$site" "$root/web/shell" -type f -print0 | sort -z | xargs -0 cat | sha256sum | cut -c1-12)
for f in index.html sw.js; do
  sed -e "s/@LUMI_JS@/${names[lumitrove.js]}/g" -e "s/@LUMI_WASM@/${names[lumitrove.wasm]}/g" \
    -e "s/@LUMI_DATA@/${names[lumitrove.data]}/g" -e "s/@LUMI_VERSION@/$version/g" \
    "$root/web/shell/$f" >"$site/$f"
done
# Precompressed copies; the server sends one when the browser accepts gzip.
find "$site" -type f \( -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.html' -o -name '*.webmanifest' \) \
  -exec gzip -9 -k -n {} \;
