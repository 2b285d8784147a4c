#!/bin/sh
# ZOT's version, as installer/version.h defines it.
#
#   scripts/version.sh          prints the version ("1.0")
#   scripts/version.sh FILE     prints FILE with every @VERSION@ replaced by
#                               it; a line of '=' right under the first line
#                               is made as long as that line again
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
VERSION=$(sed -n 's/^#define ZOT_VERSION "\([^"]*\)".*/\1/p' "$ROOT/installer/version.h")
[ -n "$VERSION" ] || { echo "version.sh: no ZOT_VERSION in installer/version.h" >&2; exit 1; }
[ $# = 0 ] && { echo "$VERSION"; exit 0; }
awk -v v="$VERSION" '
  { gsub(/@VERSION@/, v) }
  NR == 2 && /^=+$/ { $0 = ""; while (length($0) < length(title)) $0 = $0 "=" }
  NR == 1 { title = $0 }
  { print }' "$1"
