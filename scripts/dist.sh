#!/bin/sh
# Builds the distribution archive, laid out as a FreeDOS package:
#
#   APPINFO/ZOT.LSM          package description (LSM)
#   BIN/ZOT.COM              the program, exactly build/ZOT.COM
#   DOC/ZOT/ZOT.TXT          the manual
#   DOC/ZOT/LICENSE.TXT      the licence
#   SOURCE/ZOT/SOURCES.ZIP   the tracked source tree (long names live in here,
#                            so every name in the package itself is 8.3)
#
# Usage: scripts/dist.sh [OUT.ZIP]      (default build/ZOT.ZIP)
# ZOT_COM names the program to pack (default build/ZOT.COM, built with
# `make dos` when missing). SOURCE_DATE_EPOCH overrides the HEAD commit time.
#
# The archive is reproducible: every timestamp is the HEAD commit time, file
# modes come from git, names are sorted, zip's extra fields and directory
# entries are left out, and TZ is UTC (zip stores local DOS time).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/build/ZOT.ZIP}
COM=${ZOT_COM:-$ROOT/build/ZOT.COM}
export TZ=UTC LC_ALL=C
umask 022
cd "$ROOT"

die() { echo "dist: $*" >&2; exit 1; }

command -v zip >/dev/null || die "zip is not installed (make deps)"
git rev-parse --verify -q HEAD >/dev/null 2>&1 || die "not a git checkout with a commit"

if [ ! -f "$COM" ]; then
  [ -z "${ZOT_COM:-}" ] || die "$COM is missing"
  ${MAKE:-make} --no-print-directory dos
fi

# DOS file times have a 2-second resolution: use an even second so the time
# stored is exactly the one set.
EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct HEAD)}
EPOCH=$((EPOCH - EPOCH % 2))
DATE=$(date -u -d "@$EPOCH" +%Y-%m-%d)

if [ -n "$(git --no-optional-locks status --porcelain --untracked-files=no)" ]; then
  echo "dist: note: the working tree differs from HEAD; SOURCES.ZIP holds the working tree's tracked files" >&2
fi

mkdir -p "$(dirname "$OUT")"
OUT=$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")
WORK=$(mktemp -d "$(dirname "$OUT")/.dist.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
PKG=$WORK/pkg
SRC=$WORK/src

# Text for DOS: tabs expanded, CR LF line ends, a final line end; fails on a
# line wider than 80 columns or a byte outside printable ASCII.
dos_text() { # in out
  expand -t 8 "$1" | awk -v name="$1" '
    { sub(/\r$/, "") }
    /[^ -~]/      { printf "dist: %s:%d: not printable ASCII\n", name, NR > "/dev/stderr"; bad = 1 }
    length($0) > 80 { printf "dist: %s:%d: wider than 80 columns\n", name, NR > "/dev/stderr"; bad = 1 }
    { printf "%s\r\n", $0 }
    END { exit bad }' > "$2"
}

mkdir -p "$PKG/APPINFO" "$PKG/BIN" "$PKG/DOC/ZOT" "$PKG/SOURCE/ZOT" "$SRC"

sed "s/@ENTERED_DATE@/$DATE/" dist/ZOT.LSM.in > "$WORK/ZOT.LSM"
dos_text "$WORK/ZOT.LSM" "$PKG/APPINFO/ZOT.LSM"
cp "$COM" "$PKG/BIN/ZOT.COM"
if [ -f docs/ZOT.TXT ]; then
  dos_text docs/ZOT.TXT "$PKG/DOC/ZOT/ZOT.TXT"
else
  printf 'ZOT 1.0\n\nThe manual is not written yet. Type ZOT /? for help.\n' > "$WORK/ZOT.TXT"
  dos_text "$WORK/ZOT.TXT" "$PKG/DOC/ZOT/ZOT.TXT"
fi
dos_text dist/LICENSE.TXT "$PKG/DOC/ZOT/LICENSE.TXT"

# The source: git's tracked files as they are in the working tree, with
# git's modes (644, or 755 for executables).
git ls-files -s | while read -r mode _ _ path; do
  if [ ! -f "$path" ]; then
    echo "dist: note: $path is tracked but missing; left out" >&2
    continue
  fi
  mkdir -p "$SRC/$(dirname "$path")"
  cp "$path" "$SRC/$path"
  case $mode in
    100755) chmod 755 "$SRC/$path" ;;
    *)      chmod 644 "$SRC/$path" ;;
  esac
  printf '%s\n' "$path" >> "$WORK/src.lst"
done
[ -s "$WORK/src.lst" ] || die "no tracked files"

# zip_tree DIR LIST OUT: the files named in LIST (relative to DIR), sorted.
zip_tree() {
  find "$1" -exec touch -h -d "@$EPOCH" {} +
  sort "$2" | (cd "$1" && zip -q -X -D -9 -@ "$3")
}

zip_tree "$SRC" "$WORK/src.lst" "$PKG/SOURCE/ZOT/SOURCES.ZIP"
chmod 644 "$PKG"/APPINFO/* "$PKG"/BIN/* "$PKG"/DOC/ZOT/* "$PKG"/SOURCE/ZOT/*
(cd "$PKG" && find . -type f | sed 's|^\./||') > "$WORK/pkg.lst"
zip_tree "$PKG" "$WORK/pkg.lst" "$WORK/ZOT.ZIP"

mv -f "$WORK/ZOT.ZIP" "$OUT"
echo "$(basename "$OUT"): $(stat -c %s "$OUT") bytes, $(sha256sum "$OUT" | cut -c1-16), from $(git rev-parse --short HEAD) ($DATE)"
