#!/usr/bin/env bash
# Subsets the app's three fonts to the characters it can show, for the browser download:
# every character written in the app's sources, assets and settings, the printable Latin
# ranges (names, hex colours, what the gallery sends), and for the CJK fallback font the kana
# and CJK punctuation besides. Usage: fonts.sh OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
mkdir -p "$out"
text=$out/characters.txt
# The characters of every text the app carries.
cat "$root"/app/*.cpp "$root"/app/*/*.cpp "$root"/editor/*.cpp "$root"/gallery/*.cpp "$root"/share/*.cpp \
  "$root"/storage/*.cpp "$root"/platform/*.cpp "$root"/assets/catalogue.json "$root"/config/settings.json \
  $(find "$root/assets" -name '*.txt') >"$text"
latin="U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+2212,U+25A0-25FF,U+2600-26FF,U+2713-2717,U+FFFD"
cjk="U+3000-303F,U+3040-309F,U+30A0-30FF,U+FF00-FFEF"
fonts=/usr/share/fonts/truetype
opts=(--layout-features='*' --no-hinting --desubroutinize --name-IDs='*' --notdef-outline)
for f in dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf; do
  pyftsubset "$fonts/$f" --unicodes="$latin" --text-file="$text" "${opts[@]}" --output-file="$out/$(basename "$f")"
done
pyftsubset "$fonts/droid/DroidSansFallbackFull.ttf" --unicodes="$latin,$cjk" --text-file="$text" "${opts[@]}" \
  --output-file="$out/DroidSansFallbackFull.ttf"
