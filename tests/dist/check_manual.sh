#!/bin/sh
# The manual the package ships (DOC/ZOT/ZOT.TXT in ZOT.ZIP) still tells a
# player what each case of manual_cases.txt needs: the words that carry
# the cure, in the section, and the entry of it, where a player looks.
#
# Usage: check_manual.sh REPO_ROOT ZOT_COM WORK_DIR [CASES]
set -u
[ $# = 3 ] || [ $# = 4 ] || { echo "usage: check_manual.sh REPO_ROOT ZOT_COM WORK_DIR [CASES]"; exit 2; }
ROOT=$1 COM=$2 WORK=$3
CASES=${4:-$(dirname "$0")/manual_cases.txt}
export LC_ALL=C

die() { echo "FAIL: $*"; exit 1; }
[ -f "$COM" ] || die "$COM is missing: run make dos first"
[ -f "$CASES" ] || die "$CASES is missing"
command -v unzip >/dev/null || die "unzip is not installed (make deps)"
rm -rf "$WORK" && mkdir -p "$WORK" || die "cannot make $WORK"

ZOT_COM=$COM sh "$ROOT/scripts/dist.sh" "$WORK/ZOT.ZIP" > "$WORK/dist.log" 2>&1 \
  || { cat "$WORK/dist.log"; die "building ZOT.ZIP failed"; }
unzip -p "$WORK/ZOT.ZIP" DOC/ZOT/ZOT.TXT | tr -d '\r' > "$WORK/ZOT.TXT"
[ -s "$WORK/ZOT.TXT" ] || die "ZOT.ZIP holds no DOC/ZOT/ZOT.TXT"

# The layout a player reads with TYPE and MORE:
# - every line within 78 columns;
# - the first screen: section 1 (the quick start) begins within the first
#   five lines, and everything up to its last line before the list of
#   troubles fits the 24 lines MORE shows at once;
# - the first two screens: the list of troubles, a block of items each
#   ending in the numbers of its entries in Troubleshooting ("- words
#   11.3" or "- words 11.9, 11.10"), ends within line 48;
# - no paragraph or list item longer than 8 lines. A block is a run of
#   lines between blank lines. In a block, a list item starts at each line
#   whose first word is a bullet "-", a number "1." or a letter "a)", and
#   runs to the next item or the block's end; lines before the first item
#   count as one paragraph, a troubleshooting entry's symptom or a message
#   of section 10 among them. Nothing is exempt: quoted screens, file
#   lines and tables obey it too, split by blank lines where ZOT's own
#   output has them.
awk '
  function item(s) { return s ~ /^ *(- |[0-9]+\. |[a-z]\) )/ }
  function flush(   k, start, len) {
    if (!nb) return
    start = 1
    for (k = 1; k <= nb + 1; ++k)
      if (k == nb + 1 || (k > start && item(b[k]))) {
        len = k - start
        if (len > 8) { printf "FAIL: ZOT.TXT:%d: a paragraph or list item of %d lines (at most 8)\n", bl[start], len; bad = 1 }
        start = k
      }
    if (qs && !list && cites) { list = bl[1]; listend = bl[nb]; qsend = qslast }
    if (!list && qs) qslast = bl[nb]
    nb = 0; cites = 0
  }
  length($0) > 78 { printf "FAIL: ZOT.TXT:%d: %d columns (at most 78)\n", NR, length($0); bad = 1 }
  qs == 0 && /^1\. [^ ]/ { qs = NR }
  /^ +- .*[^ ]  +11\.[0-9]+(, 11\.[0-9]+)*$/ { ++cites }
  /[^ ]/ { b[++nb] = $0; bl[nb] = NR; next }
  { flush() }
  END {
    flush()
    if (!qs || qs > 5) { print "FAIL: ZOT.TXT: section 1 (the quick start) does not begin within the first 5 lines"; bad = 1 }
    else if (!list) { print "FAIL: ZOT.TXT: no list of troubles (items ending in entry numbers such as 11.3) after the quick start"; bad = 1 }
    else {
      if (qsend > 24) { printf "FAIL: ZOT.TXT: the quick start ends on line %d: MORE shows 24 lines at once\n", qsend; bad = 1 }
      if (listend > 48) { printf "FAIL: ZOT.TXT: the list of troubles ends on line %d, past the first two screens (48 lines)\n", listend; bad = 1 }
    }
    if (!bad) printf "layout OK: 78 columns, the quick start within line %d, the troubles within line %d, no block over 8 lines\n", qsend, listend
    exit bad
  }' "$WORK/ZOT.TXT" || exit 1

# The list of troubles and Troubleshooting's entries: each entry's heading
# starts with its number, 11.1, 11.2, ... in order, and the list cites
# every entry, and no number without an entry.
awk '
  /^11\. [^ ]/ { in11 = 1; next }
  /^12\. [^ ]/ { in11 = 0 }
  in11 && /^11\.[0-9]+ [^ ]/ {
    n = $1; sub(/^11\./, "", n); ++entries
    if (n + 0 != entries) { printf "FAIL: ZOT.TXT:%d: entry %s of Troubleshooting, where 11.%d was due\n", NR, $1, entries; bad = 1 }
  }
  !listed && /^ +- .*[^ ]  +11\.[0-9]+(, 11\.[0-9]+)*$/ {
    s = $0; sub(/^.*[^ ]  +11\./, "11.", s); m = split(s, c, /, /)
    for (j = 1; j <= m; ++j) cited[c[j]] = NR
    inlist = 1; next
  }
  inlist && /^$/ { listed = 1 }
  END {
    for (k = 1; k <= entries; ++k) if (!(("11." k) in cited)) { printf "FAIL: ZOT.TXT: entry 11.%d is not in the list of troubles\n", k; bad = 1 }
    for (c1 in cited) { n = c1; sub(/^11\./, "", n); if (n + 0 < 1 || n + 0 > entries) { printf "FAIL: ZOT.TXT:%d: the list of troubles cites %s, which is no entry\n", cited[c1], c1; bad = 1 } }
    if (!entries) { print "FAIL: ZOT.TXT: Troubleshooting has no numbered entries"; bad = 1 }
    if (!bad) printf "troubles OK: the list cites each of the %d entries of Troubleshooting\n", entries
    exit bad
  }' "$WORK/ZOT.TXT" || exit 1

# A section starts at a line "N. Title" underlined with dashes; within it,
# an entry starts at each line that begins at the left margin (its heading,
# without a number such as 11.3 in front) and runs to the next one. Two
# more scopes: "First screen" (lines 1 to 24) and "First two screens"
# (lines 1 to 48). A case whose entry is "in order" wants its words in
# that order in the scope.
awk -v cases="$CASES" '
  function squeeze(s) { gsub(/[ \t]+/, " ", s); sub(/^ /, "", s); sub(/ $/, "", s); return s }
  { line[++n] = $0 }
  END {
    title = ""; e = 0
    for (i = 1; i <= n; ++i) {
      if (i < n && line[i] ~ /^[0-9]+\. [^ ]/ && line[i + 1] ~ /^-+$/) {
        title = squeeze(line[i]); sub(/^[0-9]+\. /, "", title)
        found[title] = 1; i++; continue
      }
      if (title == "") continue
      text[title] = text[title] " " line[i]
      if (line[i] ~ /^[^ ]/) { ++e; esect[e] = title; ehead[e] = squeeze(line[i]); sub(/^[0-9]+\.[0-9]+ /, "", ehead[e]) }
      if (e && esect[e] == title) etext[e] = etext[e] " " line[i]
    }
    for (i = 1; i <= n && i <= 48; ++i) {
      if (i <= 24) text["First screen"] = text["First screen"] " " line[i]
      text["First two screens"] = text["First two screens"] " " line[i]
    }
    found["First screen"] = found["First two screens"] = 1
    for (t in text) text[t] = squeeze(text[t])
    for (k = 1; k <= e; ++k) etext[k] = squeeze(etext[k])

    bad = 0; count = 0
    while ((getline row < cases) > 0) {
      if (row ~ /^[ \t]*(#|$)/) continue
      m = split(row, f, "|")
      for (j = 1; j <= m; ++j) f[j] = squeeze(f[j])
      name = f[1]; sect = f[2]; entry = f[3]; ++count
      if (m < 4 || name == "" || sect == "") { printf "FAIL: %s: a case needs a name, a section and words\n", cases; bad = 1; continue }
      if (!(sect in found)) { printf "FAIL: %s: the manual has no section \"%s\"\n", name, sect; bad = 1; continue }
      scope = text[sect]; where = "section \"" sect "\""
      ordered = entry == "in order"
      if (ordered) entry = ""
      if (entry != "") {
        scope = ""
        for (k = 1; k <= e; ++k)
          if (esect[k] == sect && index(ehead[k], entry) == 1) { scope = etext[k]; break }
        where = where ", entry \"" entry "...\""
        if (scope == "") { printf "FAIL: %s: %s is missing\n", name, where; bad = 1; continue }
      }
      for (j = 4; j <= m; ++j) {
        if (f[j] == "") continue
        at = index(scope, f[j])
        after = ""
        if (ordered && j > 4) after = " after \"" f[j - 1] "\""
        if (!at) { printf "FAIL: %s: \"%s\" is not in %s%s\n", name, f[j], where, after; bad = 1; if (ordered) break; continue }
        if (ordered) scope = substr(scope, at + length(f[j]))
      }
    }
    if (count == 0) { printf "FAIL: %s holds no case\n", cases; bad = 1 }
    if (!bad) printf "manual OK: %d cases in the shipped DOC/ZOT/ZOT.TXT\n", count
    exit bad
  }' "$WORK/ZOT.TXT"
