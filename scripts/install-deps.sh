#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Lumitrove need, and
# only those that are missing. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libpng-dev libjpeg-dev fonts-dejavu-core fonts-droid-fallback
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev zlib1g-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libpqxx-dev postgresql librsvg2-dev libcairo2-dev libdeflate-dev libwebp-dev libsodium-dev
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  curl wrk nginx-light openssl xvfb xdotool openbox x11-utils
  patroni etcd-server nftables jq
  clang-14 libclang-rt-14-dev clang clang-tidy clang-format
  dpkg-dev file desktop-file-utils lintian appstream ccache prometheus
)
source "$(dirname "$0")/apt-install.sh"
install_missing "${packages[@]}"
