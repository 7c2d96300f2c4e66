#!/usr/bin/env bash
# Installs what the browser build needs: emscripten and binaryen from Debian, Chromium for the
# browser tests, and the SDL stack (SDL2, zlib, freetype, SDL2_ttf, SDL2_image) compiled to
# WebAssembly from Debian's source packages (with libpng and libjpeg-turbo, which the picture
# decoder uses) into a prefix that is built once and kept
# (LUMI_WEB_PREFIX, default ~/.cache/lumitrove-web/<version key>), saying on stderr as each step
# starts and ends and every 10 seconds while it runs. Safe to run again.
#
# Emscripten's own ports cannot be used: Debian freezes its cache and the ports would download
# their sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

packages=(emscripten binaryen chromium dpkg-dev node-acorn fonttools)
# npm installs the browser tests' driver; a node from elsewhere brings its own npm.
command -v npm >/dev/null || packages+=(nodejs npm)
source "$root/scripts/apt-install.sh"
install_missing "${packages[@]}"

# The versions are part of the key, so a Debian update builds a fresh prefix beside the old one.
key=sdl2-2.26.5_img-2.6.3_ttf-2.20.1_ft-2.12.1_z-1.2.13_em-$(dpkg-query -W -f='${Version}' emscripten | tr '~+:' '___')
prefix=${LUMI_WEB_PREFIX:-$HOME/.cache/lumitrove-web/$key}
# Each library is built when its archive is missing, so a library added later builds alone.
libs=(libz libSDL2 libfreetype libSDL2_ttf libSDL2_image libpng16 libjpeg)
have_all=1
for l in "${libs[@]}"; do [ -f "$prefix/lib/$l.a" ] || have_all=0; done
if [ $have_all = 1 ]; then
  echo "$prefix"
  exit 0
fi

# Source packages need a deb-src entry: one for Debian's main archive is added beside Debian's
# own list (the security archive's mirror may not carry the sources of its updates).
srclist=/etc/apt/sources.list.d/lumitrove-deb-src.sources
if [ ! -f "$srclist" ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk -v RS= -v ORS='\n\n' '!/security/' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types: deb$/Types: deb-src/' | $sudo_cmd tee "$srclist" >/dev/null
  else
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' |
      $sudo_cmd tee "$srclist" >/dev/null
  fi
  $sudo_cmd apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Debian's node finds acorn for emscripten's JS optimiser by itself; any other node needs the
# folder where Debian's node packages live.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EM_CACHE=${EM_CACHE:-$HOME/.cache/lumitrove-web/em-cache}
mkdir -p "$EM_CACHE" "$prefix"
[ -d "$EM_CACHE/sysroot" ] || cp -r /usr/share/emscripten/cache/. "$EM_CACHE/" 2>/dev/null || true
jobs=$(nproc)
flags="-O2"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$flags")

# Runs one step ("$@") and says so: a line when it starts, one every 10 seconds while it runs
# (a library takes minutes), and one with its time when it is done. Its own output goes to
# $work/NAME.log, shown when it fails.
step() {
  local name=$1
  shift
  local started=$SECONDS
  echo "web deps: $name..." >&2
  "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  while ! wait_a_while "$pid"; do
    echo "web deps: $name, $((SECONDS - started)) s so far" >&2
  done
  if ! wait "$pid"; then
    tail -n 30 "$work/$name.log" >&2
    echo "web deps: $name failed (its log above)" >&2
    exit 1
  fi
  echo "web deps: $name done in $((SECONDS - started)) s" >&2
}
# True once process $1 has ended, false after 10 seconds if it has not.
wait_a_while() {
  local i
  for i in $(seq 20); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.5
  done
  ! kill -0 "$1" 2>/dev/null
}
need() { [ ! -f "$prefix/lib/$1.a" ]; }

build_zlib() { cd zlib-1.*/ && CFLAGS="$flags" emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$jobs" install; }
build_sdl2() {
  cd libsdl2-2.*/ && emcmake cmake -S . -B b "${common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF && cmake --build b -j"$jobs" && cmake --install b
}
build_freetype() {
  cd freetype-2.*/ && emcmake cmake -S . -B b "${common[@]}" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON && cmake --build b -j"$jobs" && cmake --install b
}
build_sdl2_ttf() {
  cd libsdl2-ttf-2.*/ && emcmake cmake -S . -B b "${common[@]}" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON -DSDL2TTF_FREETYPE=ON && cmake --build b -j"$jobs" && cmake --install b
}
build_sdl2_image() {
  cd libsdl2-image-2.*/ && emcmake cmake -S . -B b "${common[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_INSTALL=ON && cmake --build b -j"$jobs" && cmake --install b
}
# The picture decoder's libraries. libjpeg-turbo cannot run its size checks under emscripten:
# wasm32 has a 4-byte size_t.
build_libpng() {
  cd libpng1.6-1.*/ && emcmake cmake -S . -B b "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
    cmake --build b -j"$jobs" && cmake --install b
}
build_libjpeg() {
  cd libjpeg-turbo-2.*/ && emcmake cmake -S . -B b "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DSIZE_T=4 && cmake --build b -j"$jobs" && cmake --install b
}

step sources apt-get source -qq libsdl2 libsdl2-image libsdl2-ttf freetype zlib libpng1.6 libjpeg-turbo
need libz && step zlib build_zlib
need libSDL2 && step SDL2 build_sdl2
need libfreetype && step freetype build_freetype
need libSDL2_ttf && step SDL2_ttf build_sdl2_ttf
need libSDL2_image && step SDL2_image build_sdl2_image
need libpng16 && step libpng build_libpng
need libjpeg && step libjpeg-turbo build_libjpeg

for l in "${libs[@]}"; do
  [ -f "$prefix/lib/$l.a" ] || { echo "web deps: $l did not build" >&2; exit 1; }
done
echo "$prefix"
