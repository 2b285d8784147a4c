#!/bin/sh
# Builds the release twice and checks it: the package layout, 8.3 names, DOS
# text files, the program, the LSM, fixed timestamps, identical bytes from
# both builds, dist/origin.txt in SOURCES.ZIP, the plain ZOT.COM and ZOT.TXT
# beside the archive and the report that names all three. (That the packed
# source rebuilds the same archive is check_rebuild.sh's job.)
#
# Usage: check_dist.sh REPO_ROOT ZOT_COM WORK_DIR
set -u
[ $# = 3 ] || { echo "usage: check_dist.sh REPO_ROOT ZOT_COM WORK_DIR"; exit 2; }
ROOT=$1 COM=$2 WORK=$3
export LC_ALL=C

# Failures are counted in a file: some checks run in pipeline subshells.
fail() { echo "FAIL: $*"; echo x >> "$WORK/failed"; }
die()  { echo "FAIL: $*"; exit 1; }

[ -f "$COM" ] || die "$COM is missing: run make dos first"
command -v unzip >/dev/null || die "unzip is not installed (make deps)"
rm -rf "$WORK" && mkdir -p "$WORK/a" "$WORK/b" || die "cannot make $WORK"

# The second build runs in another time zone, with another umask, and at
# least 2 seconds later (a DOS file time's resolution), so any time, zone or
# mode that leaks into the archive shows as a difference.
ZOT_COM=$COM sh "$ROOT/scripts/dist.sh" "$WORK/a/ZOT.ZIP" > "$WORK/a.log" || die "first build failed"
cat "$WORK/a.log"
sleep 2
(umask 077; TZ=Pacific/Kiritimati ZOT_COM=$COM sh "$ROOT/scripts/dist.sh" "$WORK/b/ZOT.ZIP") \
  || die "second build failed"
ZIP=$WORK/a/ZOT.ZIP
cmp -s "$ZIP" "$WORK/b/ZOT.ZIP" || fail "two builds from the same commit differ"

unzip -Z1 "$ZIP" > "$WORK/names" || die "unzip cannot list $ZIP"

NAME83='[A-Z0-9_$~!#%&@^(){}-]{1,8}(\.[A-Z0-9_$~!#%&@^(){}-]{1,3})?'

# Entries: the required ones present, nothing outside the four package roots.
for e in APPINFO/ZOT.LSM BIN/ZOT.COM DOC/ZOT/ZOT.TXT DOC/ZOT/LICENSE.TXT SOURCE/ZOT/SOURCES.ZIP; do
  grep -qx "$e" "$WORK/names" || fail "missing entry $e"
done
while read -r name; do
  case $name in
    APPINFO/*|BIN/*|DOC/*|SOURCE/*) ;;
    *) fail "unexpected entry at the top level: $name" ;;
  esac
  # Every path component 8.3: 1-8 characters, optionally a dot and 1-3 more,
  # from the characters DOS accepts in a name, upper case.
  rest=$name
  while [ -n "$rest" ]; do
    part=${rest%%/*}
    case $rest in */*) rest=${rest#*/} ;; *) rest= ;; esac
    echo "$part" | grep -Eqx "$NAME83" \
      || fail "not an 8.3 upper-case name: '$part' in $name"
  done
done < "$WORK/names"

# Text files: printable ASCII, CR LF after every line and nowhere else, at
# most 80 columns.
grep -E '\.(LSM|TXT)$' "$WORK/names" | while read -r name; do
  unzip -p "$ZIP" "$name" > "$WORK/text"
  [ -s "$WORK/text" ] || { fail "$name is empty"; continue; }
  [ "$(tail -c 2 "$WORK/text" | od -An -tx1 | tr -d ' ')" = 0d0a ] \
    || fail "$name does not end in CR LF"
  awk -v name="$name" '
    !/\r$/          { printf "FAIL: %s:%d: line end is not CR LF\n", name, NR; bad = 1 }
    { sub(/\r$/, "") }
    /[^ -~]/        { printf "FAIL: %s:%d: byte outside printable ASCII (or a bare CR, or a tab)\n", name, NR; bad = 1 }
    length($0) > 80 { printf "FAIL: %s:%d: %d columns\n", name, NR, length($0); bad = 1 }
    END { exit bad }' "$WORK/text" || echo x >> "$WORK/failed"
done

# The program, byte for byte.
unzip -p "$ZIP" BIN/ZOT.COM > "$WORK/ZOT.COM"
cmp -s "$WORK/ZOT.COM" "$COM" || fail "BIN/ZOT.COM differs from $COM"

# The plain release files beside the archive: the package's program and
# manual byte for byte, the same from both builds, and each named in the
# report with its size and SHA-256.
for pair in ZOT.COM:BIN/ZOT.COM ZOT.TXT:DOC/ZOT/ZOT.TXT; do
  plain=${pair%%:*} entry=${pair#*:}
  [ -f "$WORK/a/$plain" ] || { fail "no $plain beside ZOT.ZIP"; continue; }
  unzip -p "$ZIP" "$entry" | cmp -s - "$WORK/a/$plain" || fail "$plain differs from the package's $entry"
  cmp -s "$WORK/a/$plain" "$WORK/b/$plain" || fail "two builds from the same commit give different ${plain}s"
  [ "$(stat -c %a "$WORK/a/$plain")" = 644 ] && [ "$(stat -c %a "$WORK/b/$plain")" = 644 ] \
    || fail "$plain is not mode 644"
done
for f in ZOT.ZIP ZOT.COM ZOT.TXT; do
  want="$f: ZOT $(sh "$ROOT/scripts/version.sh"), $(stat -c %s "$WORK/a/$f") bytes, SHA-256 $(sha256sum < "$WORK/a/$f" | cut -d' ' -f1), "
  grep -qF "$want" "$WORK/a.log" || fail "the report lacks '$want...'"
done

# Where the source came from: HEAD in a git checkout, dist/origin.txt in a
# directory unpacked from SOURCES.ZIP.
top=$(git -C "$ROOT" rev-parse --show-toplevel 2>/dev/null) || top=
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$ROOT" && pwd -P)" ]; then
  COMMIT=$(git -C "$ROOT" rev-parse HEAD)
  EPOCH=$(git -C "$ROOT" log -1 --format=%ct HEAD)
else
  COMMIT=$(sed -n 's/^commit //p' "$ROOT/dist/origin.txt")
  EPOCH=$(sed -n 's/^time //p' "$ROOT/dist/origin.txt")
fi
EPOCH=$((EPOCH - EPOCH % 2))
VERSION=$(sh "$ROOT/scripts/version.sh") || die "no version"

# The LSM: Begin3 ... End with the fields FreeDOS tools read, every value a
# true one: no placeholder left, none in parentheses standing in for one.
unzip -p "$ZIP" APPINFO/ZOT.LSM | tr -d '\r' > "$WORK/lsm"
[ "$(head -n 1 "$WORK/lsm")" = Begin3 ] || fail "ZOT.LSM does not start with Begin3"
[ "$(tail -n 1 "$WORK/lsm")" = End ] || fail "ZOT.LSM does not end with End"
field() { sed -n "s/^$1:[ ]*//p" "$WORK/lsm"; }
for f in Title Version Entered-date Description Keywords Author Maintained-by \
         Platforms Copying-policy; do
  [ "$(field "$f" | wc -l)" = 1 ] && [ -n "$(field "$f")" ] || fail "ZOT.LSM: $f missing, empty or repeated"
done
awk 'NR > 1 && !/^End$/ {
    if (!/^[A-Z][A-Za-z-]*: +[^ ]/ && !/^ +[^ ]/) { printf "FAIL: ZOT.LSM:%d: not a field: %s\n", NR, $0; bad = 1 }
    if (/@[A-Z_]+@/ || /: +\(.*\) *$/)           { printf "FAIL: ZOT.LSM:%d: a placeholder: %s\n", NR, $0; bad = 1 }
  } END { exit bad }' "$WORK/lsm" || echo x >> "$WORK/failed"
[ "$(field Title)" = ZOT ] || fail "ZOT.LSM: Title is '$(field Title)'"
[ "$(field Version)" = "$VERSION" ] || fail "ZOT.LSM: Version is '$(field Version)', not '$VERSION'"
[ "$(field Entered-date)" = "$(date -u -d "@$EPOCH" +%Y-%m-%d)" ] \
  || fail "ZOT.LSM: Entered-date '$(field Entered-date)' is not the source's date"
[ "$(field Copying-policy)" = MIT ] || fail "ZOT.LSM: Copying-policy is '$(field Copying-policy)'"
unzip -p "$ZIP" DOC/ZOT/LICENSE.TXT | grep -q 'Copyright (c) 2026 The ZOT developers' \
  || fail "LICENSE.TXT lacks the copyright line"

# Every time stored, in the package and in SOURCES.ZIP, is the source's time.
unzip -p "$ZIP" SOURCE/ZOT/SOURCES.ZIP > "$WORK/SOURCES.ZIP"
want=$(date -u -d "@$EPOCH" +%Y%m%d.%H%M%S)
for z in "$ZIP" "$WORK/SOURCES.ZIP"; do
  TZ=UTC unzip -ZT "$z" | awk -v want="$want" -v z="${z##*/}" '
    $1 ~ /^[-dl]/ && NF >= 8 && $7 != want { printf "FAIL: %s: %s stored at %s, not %s\n", z, $8, $7, want; bad = 1 }
    END { exit bad }' || echo x >> "$WORK/failed"
done

# dist/origin.txt in SOURCES.ZIP: the source's commit and time, and every
# other file of SOURCES.ZIP once, with its mode and SHA-256.
mkdir -p "$WORK/src" && unzip -q "$WORK/SOURCES.ZIP" -d "$WORK/src" || die "cannot unpack SOURCES.ZIP"
ORIGIN=$WORK/src/dist/origin.txt
if [ -f "$ORIGIN" ]; then
  [ "$(sed -n 's/^commit //p' "$ORIGIN")" = "$COMMIT" ] || fail "origin.txt: commit is not $COMMIT"
  [ "$(sed -n 's/^time //p' "$ORIGIN")" = "$EPOCH" ] || fail "origin.txt: time is not $EPOCH"
  sed -n 's/^file [0-9]* [0-9a-f]* //p' "$ORIGIN" > "$WORK/listed"
  unzip -Z1 "$WORK/SOURCES.ZIP" | grep -vx dist/origin.txt | sort > "$WORK/packed"
  sort "$WORK/listed" | cmp -s - "$WORK/packed" || fail "origin.txt does not list exactly the files of SOURCES.ZIP"
  sed -n 's/^file [0-9]* \([0-9a-f]*\) /\1  /p' "$ORIGIN" | (cd "$WORK/src" && sha256sum -c --quiet -) \
    || fail "origin.txt: a file's SHA-256 is not that of the file packed"
  sed -n 's/^file \([0-9]*\) [0-9a-f]* /\1 /p' "$ORIGIN" | while read -r mode path; do
    [ "$(stat -c %a "$WORK/src/$path")" = "$mode" ] || fail "origin.txt: $path is listed as $mode, packed as $(stat -c %a "$WORK/src/$path")"
  done
else
  fail "SOURCES.ZIP has no dist/origin.txt"
fi

[ -f "$WORK/failed" ] && { echo "$(wc -l < "$WORK/failed") check(s) failed"; exit 1; }
echo "dist archive OK: $(unzip -Z1 "$ZIP" | wc -l) entries, $(unzip -Z1 "$WORK/SOURCES.ZIP" | wc -l) source files"
