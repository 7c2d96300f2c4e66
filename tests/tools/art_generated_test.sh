#!/bin/bash
# Guards against art that the generator no longer makes: a hand-edited or hand-added SVG under
# assets/ is lost (or silently redrawn) the next time someone runs tools/art/gen.py. Running
# the generator over a copy of assets/ must reproduce it byte for byte.
set -euo pipefail
root=${1:?usage: art_generated_test.sh REPO_ROOT}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$root/assets" "$tmp/assets"
python3 "$root/tools/art/gen.py" --out "$tmp/assets" >/dev/null
if ! diff -r "$root/assets" "$tmp/assets"; then
  echo "tools/art/gen.py does not reproduce assets/: add the drawing to the generator (tools/art/*.py), then run it" >&2
  exit 1
fi
