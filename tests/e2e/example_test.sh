#!/usr/bin/env bash
# Guards against: an example script of the README failing as a new user runs it, headless on a
# fresh data folder (where the tutorial comes first), or not writing the screenshot it names.
# Usage: example_test.sh LUMITROVE_BIN SCRIPT
set -euo pipefail
bin=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! "$bin" --headless --data-dir "$work/data" --script "$script" >out.txt 2>err.txt; then
  echo "FAIL: $script stopped:" >&2
  cat err.txt >&2
  exit 1
fi
for shot in $(awk '$1 == "screenshot" { print $2 }' "$script"); do
  [ -s "$shot" ] || { echo "FAIL: $script wrote no $shot" >&2; exit 1; }
done
echo "ok: $(basename "$script"), $(wc -l <out.txt) lines printed"
