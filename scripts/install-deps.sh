#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing.
# Elsewhere it names the packages to install: Fedora's and Arch's by name,
# and stops.
set -euo pipefail

# Debian's name, Fedora's, Arch's.
table="
cmake cmake cmake
g++ gcc-c++ gcc
make make make
pkg-config pkgconf-pkg-config pkgconf
libncurses-dev ncurses-devel ncurses
libtelnet-dev libtelnet-devel libtelnet
nlohmann-json3-dev json-devel nlohmann-json
zlib1g-dev zlib-devel zlib
libgtest-dev gtest-devel gtest
libbenchmark-dev google-benchmark-devel benchmark
socat socat socat
expect expect expect
telnet telnet inetutils
picocom picocom picocom
faketime libfaketime libfaketime
python3-pyte python3-pyte python-pyte
nodejs nodejs nodejs
glusterfs-server glusterfs-server glusterfs
glusterfs-client glusterfs-fuse glusterfs
"

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  fedora=() arch=()
  for p in "$@"; do
    read -r _ f a < <(awk -v p="$p" '$1 == p' <<<"$table")
    fedora+=("${f:-$p}")
    arch+=("${a:-$p}")
  done
  cat >&2 <<MSG
This system has no apt-get: install these packages yourself, then run this again.
  Debian, Ubuntu: apt-get install $*
  Fedora:         dnf install ${fedora[*]}
  Arch:           pacman -S --needed ${arch[*]}
MSG
  exit 1
fi

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
