#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Lumitrove need, and
# only those that are missing. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libpng-dev libjpeg-dev fonts-dejavu-core fonts-droid-fallback
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev zlib1g-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libpqxx-dev postgresql
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  curl wrk nginx-light openssl xvfb xdotool
  clang-14 libclang-rt-14-dev clang
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
