#!/usr/bin/env bash
# Makes docs/screenshots/room-{panel,outline,full}-SIZE.png with the real programs: a
# lumitrove-server on a free loopback port, the app in a window under its own Xvfb that makes a
# room from its design by taps, a second member (scripts/screenshots/room-member.js, Node 20's
# WebSocket) who selects a jewel, two more who fill the room, and a second app that is refused;
# last, room-reconnecting-390x844.png: the server stops under a member.
#   scripts/screenshots/rooms.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screenshots}
work=$(mktemp -d /tmp/lumi-room-shots.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

server=0
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/server/lumitrove-server" --listen "127.0.0.1:$port" --db "sqlite:$work/server.db" 2>"$work/server.log" &
server=$!
pids+=($server)
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break; sleep 0.1; done

member() { node --experimental-websocket "$here/room-member.js" "$port" "$@"; }
app() {  # app DIR SIZE-ARGS SCRIPT
  mkdir -p "$1/data"
  printf '\xEF\xBB\xBF{"strKeyTtrEnd":2}' >"$1/data/prefs.json"
  printf '%s\n' "$3" >"$1/script.txt"
  # shellcheck disable=SC2086
  DISPLAY=$display SDL_AUDIODRIVER=dummy timeout 60 "$build/lumitrove" $2 --data-dir "$1/data" \
    --script "$1/script.txt" --server "http://127.0.0.1:$port/tiara/" 2>"$1/err.txt"
}
editor='wait-until visible onStart 10
wait 2
tap onStart
wait-until visible m_obj_selectPanel 10
wait 0.5'

for size in 390x844 844x390 window; do
  d=$work/$size
  mkdir -p "$d"
  sizeArg=""
  [ "$size" != window ] && sizeArg="--size $size"
  app "$d/a" "$sizeArg" "$editor
call obj_selectPanel.onNextBtn
tap jewel_100000
wait 0.3
tap jewel_100004
wait 0.3
drag jewel_slot1 200 -30
wait 0.3
tap onRoomBtn
wait 0.3
tap onRoomStart
wait-until visible m_roomInfo 10
wait 0.3
print text m_infoCode
screenshot $out/room-panel-$size.png
tap hideRoomPanel
wait-until visible m_roomBadge/dot1 10
wait 1
screenshot $out/room-outline-$size.png
wait 12" >"$d/a.out" &
  a=$!
  code=""
  for _ in $(seq 300); do
    code=$(grep m_infoCode "$d/a.out" | grep -o '"text":"[0-9A-Z]*"' | cut -d'"' -f4 || true)
    [ -n "$code" ] && break
    sleep 0.1
  done
  [ -n "$code" ] || { echo "rooms.sh: no room was made at $size: $(cat "$d/a/err.txt")" >&2; exit 1; }
  member "$code" 20 select >"$d/m2.txt" &
  sleep 3
  member "$code" 20 >"$d/m3.txt" &
  member "$code" 20 >"$d/m4.txt" &
  sleep 1
  app "$d/c" "$sizeArg" "$editor
tap onRoomBtn
wait 0.3
tap m_roomCodeField
type $code
wait 0.3
tap onRoomJoin
wait-until visible m_obj_msgPanel 10
wait 0.3
screenshot $out/room-full-$size.png" || { echo "rooms.sh: the fifth was not refused: $(cat "$d/c/err.txt")" >&2; exit 1; }
  wait "$a" || { echo "rooms.sh: $(cat "$d/a/err.txt")" >&2; exit 1; }
  echo "rooms.sh: $size done (room $code)"
done

d=$work/reconnecting
mkdir -p "$d"
app "$d/a" "--size 390x844" "$editor
call obj_selectPanel.onNextBtn
tap jewel_100000
wait 0.3
tap onRoomBtn
tap onRoomStart
wait-until visible m_roomInfo 10
print text m_infoCode
tap hideRoomPanel
wait 3
screenshot $out/room-reconnecting-390x844.png" >"$d/a.out" &
a=$!
for _ in $(seq 300); do grep -q m_infoCode "$d/a.out" && break; sleep 0.1; done
kill "$server"
wait "$a" || { echo "rooms.sh: $(cat "$d/a/err.txt")" >&2; exit 1; }
echo "rooms.sh: reconnecting done"
