#!/usr/bin/env bash
# Guards against a layering check with holes: each planted upward include (in a main/ folder,
# spelt with extra spaces, with "# include", or in angle brackets) must fail the check, and the
# same tree without it must pass.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/lumi-layering.XXXXXX)
trap 'rm -rf "$work"' EXIT
plant() { # tree-name file line
  local t="$work/$1"
  mkdir -p "$t/editor" "$t/server/main" "$t/gallery" "$t/platform/core"
  echo '#include "platform/Engine.h"' >"$t/editor/ok.cpp"
  echo '#include "platform/core/Json.h"' >"$t/server/main/main.cpp"
  [ -n "$2" ] && { mkdir -p "$t/$(dirname "$2")"; echo "$3" >>"$t/$2"; }
  echo "$t"
}
fail=0
clean=$(plant clean "" "")
bash "$here/layering_test.sh" "$clean" >/dev/null || { echo "a clean tree fails the check"; fail=1; }
cases=(
  'server/main/main.cpp|#include "platform/Engine.h"'
  'editor/a.cpp|#include  "gallery/util_Net.h"'
  'editor/b.h|#  include "storage/util_SaveData.h"'
  'editor/c.cpp|#include <gallery/util_Net.h>'
  'platform/core/d.cpp|  #include "platform/Engine.h"'
  'server/picture/e.cpp|#include "platform/Image.h"'
  'server/picture/f.h|#include "server/store/Store.h"'
  'server/store/g.cpp|#include "server/http/HttpServer.h"'
  'server/http/h.cpp|#include "server/store/Store.h"'
  'server/store/sqlite/i.cpp|#include "server/listing/ListingCache.h"'
  'server/pages/j.h|#include "server/service/GalleryService.h"'
  'server/operations/k.cpp|#include "platform/Engine.h"'
)
i=0
for c in "${cases[@]}"; do
  i=$((i + 1))
  t=$(plant "case$i" "${c%%|*}" "${c#*|}")
  if bash "$here/layering_test.sh" "$t" >/dev/null; then
    echo "not caught: ${c%%|*}: ${c#*|}"
    fail=1
  fi
done
[ $fail = 0 ] && echo "layering check: ${#cases[@]} planted violations caught"
exit $fail
