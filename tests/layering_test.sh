#!/usr/bin/env bash
# Guards against a lower layer including a higher one (which would tie, say, the editor to
# the gallery, or the data server to SDL). Each folder lists the folders it may include.
set -u
root=${1:-.}
cd "$root" || exit 2
declare -A allowed=(
  [platform/core]="platform/core"
  [platform]="platform"
  [platform/web]="platform"
  [app/util]="platform app/util"
  [app/panels]="platform app/util app/panels"
  [editor]="platform app/util app/panels editor"
  [storage]="platform app/util app/panels editor storage"
  [gallery]="platform app/util app/panels editor storage gallery"
  [share]="platform app/util app/panels editor share"
  [server]="platform/core server"
)
bad=0
for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    ok=0
    for a in ${allowed[$dir]}; do
      case "$inc" in "$a"/*) ok=1 ;; esac
    done
    # platform/core may not reach the SDL side of platform.
    if [ "$dir" = platform/core ] || [ "$dir" = server ]; then
      case "$inc" in platform/core/*) ;; platform/*) ok=0 ;; esac
    fi
    case "$inc" in */*) ;; *) ok=1 ;; esac   # same-folder includes
    if [ $ok = 0 ]; then
      echo "layering: $file includes $inc, which $dir may not use"
      bad=1
    fi
  done < <(grep -H '#include "' "$dir"/*.h "$dir"/*.cpp 2>/dev/null)
done
exit $bad
