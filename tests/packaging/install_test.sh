#!/usr/bin/env bash
# Guards against: `cmake --install` leaving out the art, the catalogue, the default settings,
# the desktop entry, the icons or the server's system files; an installed app or server that
# finds its files only at the path it was built or installed at (a moved prefix must work, and
# one without its share/lumitrove must stop and say where it looked, not fall back to the
# sources); a systemd unit that names a server other than the installed one; .deb packages
# without their desktop entry, icon, unit, system user, conffile, maintainer scripts, manual
# pages, copyright, changelog or library dependencies, with unstripped programs, or whose
# programs do not run from where dpkg puts them; the app and the server packages both owning
# the shared files; a unit that takes the database from its command line instead of
# /etc/lumitrove/settings.json, that needs to have run before an operator command works (no
# state folder), whose files others can read, or that systemd-analyze scores above 2.0;
# programs built without the hardening flags or without --version; a lumitrove-web package
# without the browser app, its notices or the nginx example; lintian errors or warnings; an
# AppStream entry that appstreamcli refuses; a man page that leaves out an option, a command or
# a setting.
#   tests/packaging/install_test.sh SOURCE_DIR BUILD_DIR
# With LUMI_PG_URL set (scripts/run-tests.sh), the packaged server is also started from its
# unit's ExecStart line with the settings in /etc pointing at a PostgreSQL database.
set -euo pipefail
src=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/lumi-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
has() { [ -e "$1" ] || fail "missing: ${1#"$work"/}"; }

# Nothing outside the prefix may supply the files: no XDG folder, no override.
isolated() {
  env -u LUMITROVE_DATA_DIR -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
    XDG_DATA_DIRS="${XDG_DATA_DIRS_FOR_TEST:-$work/nowhere}" "$@"
}

# The app headless from BIN: a jewel of the catalogue placed on the canvas proves the catalogue
# and the art folder were found (without them it stops at once); the screenshot shows it.
run_app() {
  local bin=$1 name=$2
  mkdir -p "$work/$name-data"
  printf '\xEF\xBB\xBF{"strKeyTtrEnd":2}' >"$work/$name-data/prefs.json"  # the tutorial was done
  printf 'wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\ntap jewel_100007\nprint model\n%s\n' \
    "screenshot $work/$name.png" >"$work/script.txt"
  isolated "$bin" --headless --data-dir "$work/$name-data" --script "$work/script.txt" \
    >"$work/$name.out" 2>"$work/$name.err" || fail "$name: the app failed: $(cat "$work/$name.err")"
  grep -q '"itemID":100007' "$work/$name.out" || fail "$name: no jewel placed: $(cat "$work/$name.out")"
}

# The server from BIN: an admin command reads the settings and the catalogue it finds.
run_server() {
  local bin=$1 name=$2
  shift 2
  isolated "$bin" "$@" --db "sqlite:$work/$name.db" admin counts >"$work/$name.out" 2>"$work/$name.err" ||
    fail "$name: the server failed: $(cat "$work/$name.err")"
}

# --- cmake --install into a prefix, then moved
cmake --install "$build" --prefix "$work/a" >/dev/null
for f in bin/lumitrove bin/lumitrove-server share/lumitrove/settings.json share/lumitrove/assets/catalogue.json \
  share/lumitrove/assets/tiara/jewel/100007.svg share/lumitrove/assets/back share/applications/lumitrove.desktop \
  share/icons/hicolor/scalable/apps/lumitrove.svg share/icons/hicolor/256x256/apps/lumitrove.png \
  lib/systemd/system/lumitrove-server.service lib/sysusers.d/lumitrove-server.conf etc/lumitrove/settings.json; do
  has "$work/a/$f"
done
[ ! -e "$work/a/share/lumitrove/assets/examples" ] || fail "the test examples were installed"
grep -q "^ExecStart=$work/a/bin/lumitrove-server " "$work/a/lib/systemd/system/lumitrove-server.service" ||
  fail "the unit does not start the installed server: $(grep ExecStart "$work/a/lib/systemd/system/lumitrove-server.service")"
cmp -s "$src/config/settings.json" "$work/a/share/lumitrove/settings.json" || fail "the default settings differ from config/"
tr -d ' \n\t' <"$work/a/etc/lumitrove/settings.json" | grep -q '"trustedProxies":\["127.0.0.1"\]' ||
  fail "the service's settings do not trust the proxy on loopback"

mv "$work/a" "$work/b"
run_app "$work/b/bin/lumitrove" moved-app
# The pictures come from the moved prefix: without the jewel's picture there, the screen differs.
mv "$work/b/share/lumitrove/assets/tiara/jewel/100007.svg" "$work/100007.svg"
run_app "$work/b/bin/lumitrove" moved-app-no-picture
mv "$work/100007.svg" "$work/b/share/lumitrove/assets/tiara/jewel/100007.svg"
if cmp -s "$work/moved-app.png" "$work/moved-app-no-picture.png"; then
  fail "the jewel's picture in the moved prefix was not what the app drew"
fi
run_server "$work/b/bin/lumitrove-server" moved-server
run_server "$work/b/bin/lumitrove-server" moved-server-etc --settings "$work/b/etc/lumitrove/settings.json"

# Without its share/lumitrove either program stops and names the places it looked in.
mv "$work/b/share/lumitrove" "$work/stash"
for run in "lumitrove --headless --data-dir $work/x --script /dev/null" "lumitrove-server admin counts"; do
  set +e
  # shellcheck disable=SC2086 # the words of $run are the command line
  isolated "$work/b/bin/"$run >/dev/null 2>"$work/none.err"
  rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "$run ran without its files"
  for place in "$work/b/share/lumitrove" "$work/home/data/lumitrove" "$work/nowhere/lumitrove"; do
    grep -qF "$place" "$work/none.err" || fail "$run: the failure does not name $place: $(cat "$work/none.err")"
  done
done
# The same files from an XDG data folder.
mkdir -p "$work/xdg" && mv "$work/stash" "$work/xdg/lumitrove"
XDG_DATA_DIRS_FOR_TEST="$work/xdg" run_app "$work/b/bin/lumitrove" xdg

# --- the Debian packages, unpacked into a scratch root
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb() { ls "$work/pkg/$1"_*.deb 2>/dev/null | head -n 1; }
app=$(deb lumitrove) server=$(deb lumitrove-server) data=$(deb lumitrove-data) web=$(deb lumitrove-web)
for p in "$app" "$server" "$data" "$web"; do [ -n "$p" ] || fail "a package is missing: $(ls "$work/pkg")"; done

field() { dpkg-deb -f "$1" "$2"; }
for p in "$data" "$web"; do [ "$(field "$p" Architecture)" = all ] || fail "$(basename "$p") is not Architecture: all"; done
[ "$(field "$app" Version)" = "$(sed -n '1s/^lumitrove (\([^)]*\)).*/\1/p' "$src/packaging/changelog")" ] ||
  fail "the packages' version is not the changelog's"
for p in "$app" "$server"; do
  field "$p" Depends | grep -q 'lumitrove-data' || fail "$(basename "$p") does not depend on lumitrove-data"
  field "$p" Depends | grep -q 'libc6' || fail "$(basename "$p") has no library dependencies: $(field "$p" Depends)"
done
field "$app" Depends | grep -q 'libsdl2' || fail "the app does not depend on SDL2: $(field "$app" Depends)"
field "$app" Depends | grep -q 'fonts-dejavu-core' || fail "the app does not depend on its fonts"

# Each package's file list goes to a file once: `grep -q` on a pipe stops reading early, and under
# pipefail the writer's SIGPIPE would turn a match into a failure.
list_of() {
  local list="$work/$(basename "$1").list"
  [ -f "$list" ] || dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|' >"$list"
  echo "$list"
}
expect_in() {
  local p=$1
  shift
  for f in "$@"; do grep -qxF "$f" "$(list_of "$p")" || fail "$(basename "$p") lacks $f"; done
}
expect_in "$app" /usr/bin/lumitrove /usr/share/applications/lumitrove.desktop \
  /usr/share/icons/hicolor/256x256/apps/lumitrove.png /usr/share/icons/hicolor/scalable/apps/lumitrove.svg \
  /usr/share/man/man1/lumitrove.1.gz
expect_in "$server" /usr/bin/lumitrove-server /lib/systemd/system/lumitrove-server.service \
  /usr/lib/sysusers.d/lumitrove-server.conf /etc/lumitrove/settings.json /usr/share/man/man8/lumitrove-server.8.gz \
  /etc/logrotate.d/lumitrove-server
expect_in "$app" /usr/share/metainfo/com.lumitrove.tiara.metainfo.xml
expect_in "$server" /usr/lib/tmpfiles.d/lumitrove-server.conf
expect_in "$data" /usr/share/lumitrove/settings.json /usr/share/lumitrove/assets/catalogue.json
expect_in "$web" /usr/share/lumitrove/site/index.html /usr/share/lumitrove/site/sw.js \
  /usr/share/lumitrove/site/licenses/Lumitrove.txt /usr/share/doc/lumitrove-web/examples/nginx/lumitrove.conf
for lib in SDL2 SDL2_image SDL2_ttf freetype zlib libpng libjpeg-turbo DejaVu DroidSansFallback; do
  expect_in "$web" "/usr/share/lumitrove/site/licenses/$lib.txt"
  grep -q "$lib" "$src/packaging/copyright" || fail "the copyright file does not name $lib"
done
grep -q '^/usr/share/lumitrove/site/lumitrove\.[0-9a-f]*\.wasm$' "$(list_of "$web")" || fail "lumitrove-web has no app"
for p in "$app" "$server" "$data" "$web"; do
  name=$(field "$p" Package)
  expect_in "$p" "/usr/share/doc/$name/copyright" "/usr/share/doc/$name/changelog.gz"
  [ "$(field "$p" Description | head -n 1)" != "$(field "$p" Description | sed -n 2p | sed 's/^ //')" ] ||
    fail "$name repeats its synopsis"
done
# lumitrove-web owns the site folder only.
shared=$(cat "$(list_of "$app")" "$(list_of "$server")" "$(list_of "$web")" | grep '^/usr/share/lumitrove/' |
  grep -v -e '^/usr/share/lumitrove/$' -e '^/usr/share/lumitrove/site/' || true)
[ -z "$shared" ] || fail "the shared files belong to lumitrove-data alone: $shared"

mkdir "$work/control"
dpkg-deb -e "$server" "$work/control"
grep -qx /etc/lumitrove/settings.json "$work/control/conffiles" || fail "the service's settings are no conffile"
grep -qx /etc/logrotate.d/lumitrove-server "$work/control/conffiles" || fail "the logrotate file is no conffile"
dpkg-deb --fsys-tarfile "$server" | tar -xO ./etc/logrotate.d/lumitrove-server | grep -q 'systemctl reload lumitrove-server' ||
  fail "the logrotate file does not tell the server to reopen its log"
for s in postinst prerm postrm; do [ -x "$work/control/$s" ] || fail "lumitrove-server has no $s"; done
grep -q 'systemd-sysusers lumitrove-server.conf' "$work/control/postinst" || fail "postinst makes no system user"
dpkg-deb --fsys-tarfile "$server" | tar -xO ./usr/lib/sysusers.d/lumitrove-server.conf | grep -q '^u lumitrove ' ||
  fail "the sysusers entry does not make the user lumitrove"

root="$work/root"
for p in "$app" "$server" "$data"; do dpkg-deb -x "$p" "$root"; done
unit="$root/lib/systemd/system/lumitrove-server.service"
grep -q '^ExecStart=/usr/bin/lumitrove-server --settings /etc/lumitrove/settings.json$' "$unit" ||
  fail "the packaged unit: $(grep ExecStart "$unit")"
for key in User=lumitrove StateDirectory=lumitrove NoNewPrivileges=yes ProtectSystem=strict; do
  grep -qx "$key" "$unit" || fail "the packaged unit lacks $key"
done
if command -v systemd-sysusers >/dev/null && [ "$(id -u)" -eq 0 ]; then
  # What postinst does, into the scratch root: the service's user, without a login (it sets
  # the owner of the files it writes, which only root may).
  systemd-sysusers --root="$root" lumitrove-server.conf >/dev/null 2>&1 || fail "systemd-sysusers refused the entry"
  grep -q '^lumitrove:x:[0-9]*:[0-9]*:[^:]*:/var/lib/lumitrove:/usr/sbin/nologin$' "$root/etc/passwd" ||
    fail "no system user lumitrove: $(cat "$root/etc/passwd")"
fi
grep -qx 'Exec=lumitrove' "$root/usr/share/applications/lumitrove.desktop" || fail "the desktop entry does not start lumitrove"
grep -qx 'Icon=lumitrove' "$root/usr/share/applications/lumitrove.desktop" || fail "the desktop entry names no icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/lumitrove.desktop" || fail "desktop-file-validate"
fi
[ "$(head -c 8 "$root/usr/share/icons/hicolor/256x256/apps/lumitrove.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the 256-pixel icon is no PNG"
for b in lumitrove lumitrove-server; do
  file_type=$(od -An -tx1 -j 0 -N 4 "$root/usr/bin/$b" | tr -d ' \n')
  [ "$file_type" = 7f454c46 ] || fail "/usr/bin/$b is no program"
  if command -v readelf >/dev/null && readelf -S "$root/usr/bin/$b" | grep -q '\.debug_info'; then
    fail "/usr/bin/$b is not stripped"
  fi
done

for b in lumitrove lumitrove-server; do
  [ "$("$root/usr/bin/$b" --version)" = "$b $(field "$app" Version)" ] || fail "$b --version: $("$root/usr/bin/$b" --version)"
  # Debian's hardening: position-independent, relocations read-only and bound at start, stack guard,
  # the checked string and memory calls.
  readelf -h "$root/usr/bin/$b" | grep -q 'Type:.*DYN' || fail "$b is not position-independent"
  readelf -l "$root/usr/bin/$b" | grep -q GNU_RELRO || fail "$b has no read-only relocations"
  readelf -d "$root/usr/bin/$b" | grep -q 'FLAGS.*NOW' || fail "$b is not linked with -z now"
  readelf --dyn-syms -W "$root/usr/bin/$b" >"$work/$b.syms"
  grep -q __stack_chk_fail "$work/$b.syms" || fail "$b has no stack guard"
  grep -q '__[a-z]*_chk@' "$work/$b.syms" || fail "$b calls no checked functions (_FORTIFY_SOURCE)"
done

# The unit takes everything from /etc/lumitrove/settings.json, and systemd scores what it may do.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "/usr/bin/lumitrove-server --settings /etc/lumitrove/settings.json" ] ||
  fail "the unit's ExecStart is not the server on the settings in /etc: $exec_start"
grep -qx 'UMask=0027' "$unit" || fail "the unit lets others read what the server writes"
if systemd-analyze security --help 2>/dev/null | grep -q -- --offline; then
  score=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$score" ] || fail "systemd-analyze did not score the unit: $(systemd-analyze security --offline=true "$unit" 2>&1 | tail -n 3)"
  awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "systemd-analyze security scores the unit $score (at most 2.0)"
fi

# AppStream and lintian, as a distribution would check the packages.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.lumitrove.tiara.metainfo.xml" >"$work/appstream.out" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.out")"
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$app" "$server" "$data" "$web" \
    >"$work/lintian.out" 2>&1 || fail "lintian: $(grep -v '^running with root' "$work/lintian.out")"
fi

# Every option, command and setting in the man pages.
man_has() {
  local page=$1 word=$2
  # groff writes a hyphen as \- in the source.
  grep -qF -- "$(printf '%s' "$word" | sed 's/-/\\-/g')" "$page" || fail "$(basename "$page") does not mention $word"
}
for opt in $("$root/usr/bin/lumitrove" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do man_has "$src/packaging/lumitrove.1" "$opt"; done
for opt in $("$root/usr/bin/lumitrove-server" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  man_has "$src/packaging/lumitrove-server.8" "$opt"
done
for cmd in $("$root/usr/bin/lumitrove-server" admin --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {print $1}'); do
  man_has "$src/packaging/lumitrove-server.8" "admin $cmd"
done
for key in $(tr ',{}' '\n\n\n' <"$src/config/settings.json" | sed -n 's/^ *"\([A-Za-z]*\)": .*/\1/p' | sort -u); do
  case $key in Pebblefern | Mossquill | Glimmerock | Sablemint | Ironwisp) continue ;; esac  # siblings' names
  man_has "$src/packaging/lumitrove-server.8" "$key"
done
for word in SIGTERM SIGINT SIGHUP /healthz /readyz /metrics /robots.txt /sitemap.xml /gallery; do
  man_has "$src/packaging/lumitrove-server.8" "$word"
done

run_app "$root/usr/bin/lumitrove" deb-app
run_server "$root/usr/bin/lumitrove-server" deb-server --settings "$root/etc/lumitrove/settings.json"

# What postinst does makes the service's folders, so an operator command works before the
# service first ran, as the service's user, and what it writes is for that user and group only.
if command -v systemd-tmpfiles >/dev/null && [ "$(id -u)" -eq 0 ] && [ -f "$root/etc/passwd" ]; then
  systemd-tmpfiles --root="$root" --create lumitrove-server.conf >"$work/tmpfiles.out" 2>&1 ||
    fail "systemd-tmpfiles: $(cat "$work/tmpfiles.out")"
  uid=$(awk -F: '$1 == "lumitrove" {print $3}' "$root/etc/passwd")
  gid=$(awk -F: '$1 == "lumitrove" {print $4}' "$root/etc/passwd")
  for d in var/lib/lumitrove var/log/lumitrove; do
    [ "$(stat -c '%a %u %g' "$root/$d")" = "750 $uid $gid" ] || fail "/$d: $(stat -c '%a %u %g' "$root/$d")"
  done
  chmod 755 "$work"  # mktemp's folder: the service's user must reach the program and the settings
  sed "s|sqlite:/var/lib/lumitrove/|sqlite:$root/var/lib/lumitrove/|" "$root/etc/lumitrove/settings.json" >"$work/var.json"
  isolated setpriv --reuid="$uid" --regid="$gid" --clear-groups "$root/usr/bin/lumitrove-server" \
    --settings "$work/var.json" admin counts >"$work/var.out" 2>&1 || fail "admin counts as the service's user: $(cat "$work/var.out")"
  [ "$(stat -c '%a %u' "$root/var/lib/lumitrove/gallery.db")" = "640 $uid" ] ||
    fail "the gallery file is $(stat -c '%a %u' "$root/var/lib/lumitrove/gallery.db")"
fi

# The service as its unit starts it, with the settings in /etc naming PostgreSQL: the paths of
# the ExecStart line under the scratch root, nothing else on the command line.
if [ -n "${LUMI_PG_URL:-}" ] && command -v psql >/dev/null; then
  dbname="lumi_package_$$"
  psql -q "$LUMI_PG_URL" -c "CREATE DATABASE $dbname" || fail "cannot make a PostgreSQL database"
  pg_url="${LUMI_PG_URL%/*}/$dbname"
  port=18700
  while (: </dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
  settings="$root/etc/lumitrove/settings.json"
  sed -i -e "s|\"db\": \"sqlite:/var/lib/lumitrove/gallery.db\"|\"db\": \"$pg_url\"|" \
    -e "s|\"listen\": \"127.0.0.1:8765\"|\"listen\": \"127.0.0.1:$port\"|" "$settings"
  grep -qF "\"db\": \"$pg_url\"" "$settings" || fail "the packaged settings have no db line to edit"
  read -r -a line <<<"$exec_start"
  for i in "${!line[@]}"; do case ${line[$i]} in /*) line[$i]=$root${line[$i]} ;; esac; done
  isolated "${line[@]}" >"$work/service.out" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/readyz" >"$work/readyz.json" 2>/dev/null && break
    kill -0 "$service_pid" 2>/dev/null || fail "the service stopped: $(cat "$work/service.out")"
    sleep 0.1
  done
  # $! is the subshell that runs the isolated function; the server is its child.
  kill $(pgrep -P "$service_pid") "$service_pid" 2>/dev/null || true
  wait "$service_pid" || true
  tables=$(psql -tA "$pg_url" -c "SELECT count(*) FROM information_schema.tables WHERE table_name = 'designs'")
  psql -q "$LUMI_PG_URL" -c "DROP DATABASE $dbname WITH (FORCE)" || true
  [ -s "$work/readyz.json" ] || fail "the service never answered: $(cat "$work/service.out")"
  [ "$tables" = 1 ] || fail "the service did not make its schema in PostgreSQL: $(cat "$work/service.out")"
fi
echo "install, moved prefix and packages: ok"
