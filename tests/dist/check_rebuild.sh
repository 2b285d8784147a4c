#!/bin/sh
# The source in the package rebuilds the package: build ZOT.ZIP, unpack it,
# unpack its SOURCE/ZOT/SOURCES.ZIP into a directory where git finds no
# repository, run `make dist` there, and compare the two releases (ZOT.ZIP,
# ZOT.COM and ZOT.TXT, and the two builds of ZOT.COM) byte for byte.
#
# Usage: check_rebuild.sh REPO_ROOT ZOT_COM WORK_DIR
set -u
[ $# = 3 ] || { echo "usage: check_rebuild.sh REPO_ROOT ZOT_COM WORK_DIR"; exit 2; }
ROOT=$1 COM=$2 WORK=$3
export LC_ALL=C

die() { echo "FAIL: $*"; exit 1; }

[ -f "$COM" ] || die "$COM is missing: run make dos first"
command -v unzip >/dev/null || die "unzip is not installed (make deps)"
rm -rf "$WORK" && mkdir -p "$WORK/pkg" "$WORK/src" "$WORK/nogit" || die "cannot make $WORK"

ZOT_COM=$COM sh "$ROOT/scripts/dist.sh" "$WORK/ZOT.ZIP" > "$WORK/first.log" 2>&1 \
  || { cat "$WORK/first.log"; die "building ZOT.ZIP failed"; }
unzip -q "$WORK/ZOT.ZIP" -d "$WORK/pkg" || die "cannot unpack ZOT.ZIP"
unzip -q "$WORK/pkg/SOURCE/ZOT/SOURCES.ZIP" -d "$WORK/src" || die "cannot unpack SOURCES.ZIP"
[ ! -e "$WORK/src/.git" ] || die "SOURCES.ZIP holds a .git"

# WORK may lie inside a git work tree: a git that answers like one outside
# any repository stands in for the real one.
printf '#!/bin/sh\necho "fatal: not a git repository" >&2\nexit 128\n' > "$WORK/nogit/git"
chmod +x "$WORK/nogit/git"

unset MAKEFLAGS MFLAGS MAKELEVEL
PATH=$WORK/nogit:$PATH make -C "$WORK/src" -j "$(nproc)" --no-print-directory dist \
  > "$WORK/rebuild.log" 2>&1 || { tail -n 20 "$WORK/rebuild.log"; die "make dist fails in the unpacked SOURCES.ZIP"; }

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cmp -s "$WORK/src/build/ZOT.COM" "$COM" \
  || fail "ZOT.COM built from SOURCES.ZIP differs from $COM (untracked or uncommitted-deleted sources?)"
for f in ZOT.ZIP ZOT.COM ZOT.TXT; do
  cmp -s "$WORK/src/build/release/$f" "$WORK/$f" || fail "$f rebuilt from SOURCES.ZIP differs from the one it came from"
done
grep 'dist: note:' "$WORK/rebuild.log" && fail "make dist in the unpacked source saw changed files"
first=$(grep -E '^ZOT\.(ZIP|COM|TXT): ZOT ' "$WORK/first.log")
again=$(grep -E '^ZOT\.(ZIP|COM|TXT): ZOT ' "$WORK/rebuild.log")
[ "$(echo "$first" | wc -l)" = 3 ] && [ "$first" = "$again" ] || fail "the reports differ: '$first' and '$again'"

[ "$failed" = 0 ] || { echo "$failed check(s) failed"; exit 1; }
echo "rebuild OK:"; echo "$again"
