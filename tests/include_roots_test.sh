#!/usr/bin/env bash
# Guards against a library whose include path reaches above its level: a build in which the
# editor could include the gallery, the server the SDL side of the engine, or a lower folder
# the app would compile, and only the layering script would notice. Each case compiles one
# include with the flags a library's own sources get and expects it to compile, or to stop
# because that header is not found (and not for some other reason).
#   include_roots_test.sh CXX FLAGS-FILE   (FLAGS-FILE: "library dir;dir;..." a line)
set -u
cxx=$1
flags_file=$2
work=$(mktemp -d /tmp/lumi-roots.XXXXXX)
trap 'rm -rf "$work"' EXIT
declare -A dirs
while read -r lib list; do dirs[$lib]=$list; done <"$flags_file"

cases=(
  # library        include                         outcome
  'lumi_core       platform/core/Json.h            compiles'
  'lumi_core       platform/Engine.h               refused'
  'lumi_server     platform/core/DataDir.h         compiles'
  'lumi_server     platform/Engine.h               refused'
  'lumi_server     editor/util_ItemInfo.h          refused'
  'lumi_editor     editor/obj_tiaraPanel.h         compiles'
  'lumi_editor     common/panels/obj_msgPanel.h    compiles'
  'lumi_editor     storage/util_SaveData.h         refused'
  'lumi_editor     gallery/util_Net.h              refused'
  'lumi_storage    storage/util_SaveData.h         compiles'
  'lumi_storage    app/go_Main.h                   refused'
  'lumi_share      share/capcamera.h               compiles'
  'lumi_share      storage/util_SaveData.h         refused'
  'lumi_gallery    gallery/util_Net.h              compiles'
  'lumi_gallery    share/capcamera.h               refused'
  'lumi_room       room/RoomSession.h              compiles'
  'lumi_room       gallery/util_Net.h              refused'
  'lumi_app        app/go_Main.h                   compiles'
)
# Every case compiles at once (each is one process); the results are read in order.
check() {
  local i=$1 lib=$2 inc=$3 want=$4 got
  local args=() ds d
  IFS=';' read -ra ds <<<"${dirs[$lib]}"
  for d in "${ds[@]}"; do [ -n "$d" ] && args+=("-I$d"); done
  echo "#include \"$inc\"" >"$work/case$i.cpp"
  if "$cxx" -std=c++20 -fsyntax-only "${args[@]}" "$work/case$i.cpp" >"$work/case$i.log" 2>&1; then got=compiles
  elif grep -q "$inc.*No such file\|'$inc' file not found" "$work/case$i.log"; then got=refused
  else got="stops for another reason"; fi
  if [ "$got" != "$want" ]; then
    { echo "case $i: $lib including $inc: expected it $want, it $got"; sed -n 1,15p "$work/case$i.log"; } >"$work/case$i.failed"
  fi
}
fail=0
i=0
pids=()
for c in "${cases[@]}"; do
  read -r lib inc want <<<"$c"
  i=$((i + 1))
  if [ -z "${dirs[$lib]:-}" ]; then
    echo "case $i: no include directories for $lib"; fail=1; continue
  fi
  check "$i" "$lib" "$inc" "$want" &
  pids+=($!)
done
wait "${pids[@]}"
for ((n = 1; n <= i; n++)); do
  if [ -f "$work/case$n.failed" ]; then cat "$work/case$n.failed"; fail=1; fi
done
[ $fail = 0 ] && echo "all ${#cases[@]} cases hold"
exit $fail
