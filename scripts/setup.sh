#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# This is the one place the package list lives.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libboost-dev libjsoncpp-dev libxml2-dev libfreetype-dev
  libluabind-dev liblua5.2-dev
  libsodium-dev libsimpleini-dev
  libsnmp-dev snmpsim
  liblcms2-dev libtiff-dev libpng-dev
  libcairo2-dev fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic fonts-ipafont-mincho
)
# "setup.sh --fuzz" (make fuzz) adds clang and its libFuzzer runtime; the tests do not need them.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
