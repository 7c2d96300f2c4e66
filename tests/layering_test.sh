#!/usr/bin/env bash
# Guards against a lower layer including a higher one (which would tie, say, the editor to
# the gallery, or the data server or its drawing module to SDL, or the drawing module to the
# server around it). Each folder lists the folders it may include. Every file below a folder
# counts (its main/ too) unless a deeper folder of the table owns it, and every spelling of an
# include of a project header counts ("#  include", <...>, extra spaces).
set -u
root=${1:-.}
cd "$root" || exit 2
declare -A allowed=(
  [platform/core]="platform/core"
  [platform]="platform"
  [platform/web]="platform"
  [common/util]="platform common/util"
  [common/panels]="platform common/util common/panels"
  [editor]="platform common/util common/panels editor"
  [storage]="platform common/util common/panels editor storage"
  [gallery]="platform common/util common/panels editor storage gallery"
  [share]="platform common/util common/panels editor share"
  [room]="platform common/util common/panels editor storage room"
  [server]="platform/core server"
  [server/picture]="platform/core server/picture"
  [server/base]="platform/core server/base"
  [server/store]="platform/core server/base server/store"
  [server/http]="platform/core server/base server/http"
  [server/room]="platform/core server/base server/store server/http server/room"
  [server/listing]="platform/core server/base server/store server/http server/listing"
  [server/protocol]="platform/core server/base server/store server/http server/listing server/protocol"
  [server/operations]="platform/core server/base server/store server/http server/listing server/protocol server/operations"
  [server/pages]="platform/core server/picture server/base server/store server/http server/listing server/protocol server/pages"
  [server/console]="platform/core server/picture server/base server/store server/http server/listing server/protocol server/operations server/pages server/console"
  [server/service]="platform/core server/picture server/base server/store server/http server/room server/listing server/protocol server/operations server/pages server/console server/service"
)
projectDirs="platform common app editor storage gallery share room server"
# The table's folder that owns a file: the longest one its path starts with.
owner() {
  local best="" d
  for d in "${!allowed[@]}"; do
    case "$1" in "$d"/*) [ ${#d} -gt ${#best} ] && best=$d ;; esac
  done
  echo "$best"
}
bad=0
while IFS= read -r file; do
  dir=$(owner "$file")
  [ -n "$dir" ] || continue
  while IFS= read -r inc; do
    top=${inc%%/*}
    case " $projectDirs " in *" $top "*) ;; *) continue ;; esac   # a library's header
    [ "$inc" = "$top" ] && continue
    ok=0
    for a in ${allowed[$dir]}; do
      case "$inc" in "$a"/*) ok=1 ;; esac
    done
    # platform/core and the server may not reach the SDL side of platform.
    if [ "$dir" = platform/core ] || [ "${dir%%/*}" = server ]; then
      case "$inc" in platform/core/*) ;; platform/*) ok=0 ;; esac
    fi
    if [ $ok = 0 ]; then
      echo "layering: $file includes $inc, which $dir may not use"
      bad=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/p' "$file")
done < <(find platform common app editor storage gallery share room server -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null)
exit $bad
