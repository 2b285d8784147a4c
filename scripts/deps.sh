#!/bin/sh
# Installs the Debian packages the build and the test rigs need, when missing.
# As root it runs apt-get itself; otherwise it names the packages to install.
# With arguments, it sees to those packages instead of the project's list.
PKGS="g++ ninja-build binutils make cmake libgtest-dev libgmock-dev dosbox genisoimage libunicorn-dev zip unzip xvfb xdotool"
# git only for a git checkout: a directory unpacked from SOURCES.ZIP (it has
# dist/origin.txt) builds and packs without it.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ -e "$ROOT/.git" ] || [ ! -f "$ROOT/dist/origin.txt" ] && PKGS="$PKGS git"
missing=""
[ $# -gt 0 ] && PKGS="$*"
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
else
  echo "Please install these Debian packages:$missing" >&2
  exit 1
fi
