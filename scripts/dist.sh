#!/bin/sh
# Builds the release: the distribution archive ZOT.ZIP and, beside it, the
# program ZOT.COM and the manual ZOT.TXT as plain files (for a DOS without
# an unzip tool, and to read first). The archive is laid out as a FreeDOS
# package:
#
#   APPINFO/ZOT.LSM          package description (LSM)
#   BIN/ZOT.COM              the program, exactly build/ZOT.COM
#   DOC/ZOT/ZOT.TXT          the manual
#   DOC/ZOT/LICENSE.TXT      the licence
#   SOURCE/ZOT/SOURCES.ZIP   the source tree (long names live in here, so
#                            every name in the package itself is 8.3)
#
# Usage: scripts/dist.sh [OUT.ZIP]      (default build/release/ZOT.ZIP)
# ZOT.COM and ZOT.TXT go into OUT.ZIP's directory: the same bytes as
# BIN/ZOT.COM and DOC/ZOT/ZOT.TXT in the archive. The report names all three
# with their sizes and SHA-256.
# ZOT_COM names the program to pack (default build/ZOT.COM, built with
# `make dos` when missing). SOURCE_DATE_EPOCH overrides the source's time.
#
# The source comes from one of two places:
# - a git checkout: git's tracked files as they are in the working tree,
#   dated by the HEAD commit;
# - a directory unpacked from SOURCES.ZIP, without git: the files, commit
#   and time that dist/origin.txt lists. Every SOURCES.ZIP holds that file,
#   written here, so the archive built there is the one it came from.
#
# The release is reproducible: every timestamp is the source's time, file
# modes are 644 or 755 as recorded, names are sorted, zip's extra fields and
# directory entries are left out, and TZ is UTC (zip stores local DOS time).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd -P)
OUT=${1:-$ROOT/build/release/ZOT.ZIP}
COM=${ZOT_COM:-$ROOT/build/ZOT.COM}
ORIGIN=dist/origin.txt
export TZ=UTC LC_ALL=C
umask 022
cd "$ROOT"

die() { echo "dist: $*" >&2; exit 1; }
note() { echo "dist: note: $*" >&2; }

command -v zip >/dev/null || die "zip is not installed (make deps)"
VERSION=$(sh scripts/version.sh)

# A git checkout only where ROOT is the top of the work tree: an unpacked
# source inside some other repository is no checkout of ours.
in_git() {
  command -v git >/dev/null 2>&1 || return 1
  top=$(git rev-parse --show-toplevel 2>/dev/null) || return 1
  [ "$(cd "$top" && pwd -P)" = "$ROOT" ]
}

if [ ! -f "$COM" ]; then
  [ -z "${ZOT_COM:-}" ] || die "$COM is missing"
  ${MAKE:-make} --no-print-directory dos
fi

mkdir -p "$(dirname "$OUT")"
OUT=$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")
WORK=$(mktemp -d "$(dirname "$OUT")/.dist.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
PKG=$WORK/pkg
SRC=$WORK/src

# $WORK/files: "MODE PATH" per source file, MODE 644 or 755.
if in_git; then
  git rev-parse --verify -q HEAD >/dev/null || die "the git checkout has no commit yet"
  COMMIT=$(git rev-parse HEAD)
  TIME=$(git log -1 --format=%ct HEAD)
  if [ -n "$(git --no-optional-locks status --porcelain --untracked-files=no)" ]; then
    note "the working tree differs from HEAD; SOURCES.ZIP holds the working tree's tracked files"
  fi
  git ls-files -s | while read -r mode _ _ path; do
    [ "$path" = "$ORIGIN" ] && continue
    case $mode in 100755) echo "755 $path" ;; *) echo "644 $path" ;; esac
  done > "$WORK/files"
elif [ -f "$ORIGIN" ]; then
  COMMIT=$(sed -n 's/^commit //p' "$ORIGIN")
  TIME=$(sed -n 's/^time //p' "$ORIGIN")
  [ -n "$COMMIT" ] && [ -n "$TIME" ] || die "$ORIGIN lacks its commit or time line"
  sed -n 's/^file \([0-9]*\) [0-9a-f]* /\1 /p' "$ORIGIN" > "$WORK/files"
  sed -n 's/^file [0-9]* \([0-9a-f]*\) /\1  /p' "$ORIGIN" | sha256sum -c --quiet - >/dev/null 2>&1 \
    || note "files differ from the source of commit $(echo "$COMMIT" | cut -c1-7); SOURCES.ZIP holds them as they are now"
else
  die "neither a git checkout nor a directory unpacked from SOURCES.ZIP (no $ORIGIN)"
fi
[ -s "$WORK/files" ] || die "no source files"

# DOS file times have a 2-second resolution: use an even second so the time
# stored is exactly the one set.
EPOCH=${SOURCE_DATE_EPOCH:-$TIME}
EPOCH=$((EPOCH - EPOCH % 2))
DATE=$(date -u -d "@$EPOCH" +%Y-%m-%d)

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

mkdir -p "$PKG/APPINFO" "$PKG/BIN" "$PKG/DOC/ZOT" "$PKG/SOURCE/ZOT" "$SRC/dist"

sh scripts/version.sh dist/ZOT.LSM.in | sed "s/@ENTERED_DATE@/$DATE/" > "$WORK/ZOT.LSM"
dos_text "$WORK/ZOT.LSM" "$PKG/APPINFO/ZOT.LSM"
cp "$COM" "$PKG/BIN/ZOT.COM"
sh scripts/version.sh docs/ZOT.TXT > "$WORK/ZOT.TXT"
dos_text "$WORK/ZOT.TXT" "$PKG/DOC/ZOT/ZOT.TXT"
dos_text dist/LICENSE.TXT "$PKG/DOC/ZOT/LICENSE.TXT"

# The source files as they are now, with their recorded modes, and
# dist/origin.txt naming them.
{
  echo "# What this source was packed from, written by scripts/dist.sh: the"
  echo "# commit, its time, and each file with its mode and SHA-256. In a copy"
  echo "# unpacked from SOURCES.ZIP, \`make dist\` packs these files again."
  echo "commit $COMMIT"
  echo "time $EPOCH"
} > "$SRC/$ORIGIN"
echo "644 $ORIGIN" >> "$WORK/files"
sort -k 2 "$WORK/files" | while read -r mode path; do
  [ "$path" = "$ORIGIN" ] && { echo "$path" >> "$WORK/src.lst"; continue; }
  if [ ! -f "$path" ]; then
    note "$path is listed but missing; left out"
    continue
  fi
  mkdir -p "$SRC/$(dirname "$path")"
  cp "$path" "$SRC/$path"
  chmod "$mode" "$SRC/$path"
  echo "file $mode $(sha256sum < "$path" | cut -d' ' -f1) $path" >> "$SRC/$ORIGIN"
  echo "$path" >> "$WORK/src.lst"
done
chmod 644 "$SRC/$ORIGIN"

# zip_tree DIR LIST OUT: the files named in LIST (relative to DIR), sorted.
zip_tree() {
  find "$1" -exec touch -h -d "@$EPOCH" {} +
  sort "$2" | (cd "$1" && zip -q -X -D -9 -@ "$3")
}

zip_tree "$SRC" "$WORK/src.lst" "$PKG/SOURCE/ZOT/SOURCES.ZIP"
chmod 644 "$PKG"/APPINFO/* "$PKG"/BIN/* "$PKG"/DOC/ZOT/* "$PKG"/SOURCE/ZOT/*
(cd "$PKG" && find . -type f | sed 's|^\./||') > "$WORK/pkg.lst"
zip_tree "$PKG" "$WORK/pkg.lst" "$WORK/ZOT.ZIP"

# The plain release files beside the archive, dated and moded alike.
DIR=$(dirname "$OUT")
for f in BIN/ZOT.COM DOC/ZOT/ZOT.TXT; do
  cp -p "$PKG/$f" "$WORK/$(basename "$f").new"
done
mv -f "$WORK/ZOT.ZIP" "$OUT"
for f in ZOT.COM ZOT.TXT; do
  mv -f "$WORK/$f.new" "$DIR/$f"
done

# The report: where the release is, then one line a release file.
echo "release in $DIR:"
FROM="from $(echo "$COMMIT" | cut -c1-7) ($DATE)"
for f in "$OUT" "$DIR/ZOT.COM" "$DIR/ZOT.TXT"; do
  echo "$(basename "$f"): ZOT $VERSION, $(stat -c %s "$f") bytes, SHA-256 $(sha256sum "$f" | cut -d' ' -f1), $FROM"
done
