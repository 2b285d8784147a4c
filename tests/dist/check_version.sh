#!/bin/sh
# One version everywhere: the banner that the packaged ZOT.COM prints (run in
# DOSBox), the title of the packaged ZOT.TXT, the LSM's Version and the
# report of scripts/dist.sh all name the version of installer/version.h.
#
# Usage: check_version.sh REPO_ROOT ZOT_COM DOSBOX_RUN WORK_DIR
set -u
[ $# = 4 ] || { echo "usage: check_version.sh REPO_ROOT ZOT_COM DOSBOX_RUN WORK_DIR"; exit 2; }
ROOT=$1 COM=$2 RUN=$3 WORK=$4
export LC_ALL=C

die() { echo "FAIL: $*"; exit 1; }
[ -f "$COM" ] || die "$COM is missing: run make dos first"
rm -rf "$WORK" && mkdir -p "$WORK/pkg" || die "cannot make $WORK"

WANT=$(sh "$ROOT/scripts/version.sh") || die "scripts/version.sh finds no version"
ZOT_COM=$COM sh "$ROOT/scripts/dist.sh" "$WORK/ZOT.ZIP" > "$WORK/dist.log" 2>&1 \
  || { cat "$WORK/dist.log"; die "building ZOT.ZIP failed"; }
unzip -q "$WORK/ZOT.ZIP" -d "$WORK/pkg" || die "cannot unpack ZOT.ZIP"
ZOT_COM=$WORK/pkg/BIN/ZOT.COM "$RUN" -- "ZOT /?" > "$WORK/banner.txt" 2>&1 \
  || { cat "$WORK/banner.txt"; die "ZOT /? did not run in DOSBox"; }

# Each place, and the version as it reads there ("" when the place is not
# in its expected form).
banner=$(sed -n 's/^Version \([^ ,]*\), written by the ZOT developers$/\1/p' "$WORK/banner.txt")
title=$(tr -d '\r' < "$WORK/pkg/DOC/ZOT/ZOT.TXT" | sed -n '1s/^ZOT \([^ ]*\) - .*/\1/p')
lsm=$(tr -d '\r' < "$WORK/pkg/APPINFO/ZOT.LSM" | sed -n 's/^Version: *//p')
report=$(sed -n 's/^ZOT\.ZIP: ZOT \([^ ,]*\), .*/\1/p' "$WORK/dist.log")

failed=0
for place in "banner credit line:$banner" "ZOT.TXT title:$title" "LSM Version:$lsm" "make dist report:$report"; do
  got=${place##*:}
  [ "$got" = "$WANT" ] || { echo "FAIL: ${place%:*} shows '$got', not '$WANT'"; failed=$((failed + 1)); }
done
[ "$failed" = 0 ] || { echo "--- banner:"; cat "$WORK/banner.txt"; exit 1; }
echo "version OK: $WANT in the banner, ZOT.TXT, the LSM and the dist report"
