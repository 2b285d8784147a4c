#!/bin/sh
# ZOT's main job, shown: a headless DOSBox session in which ZOT sends the
# stand-in game's mission files from the CD to the hard drive, and is
# removed again.
set -e
cd "$(dirname "$0")/.."
RUN=build/host/tests/dosbox/dosbox_run
[ -x "$RUN" ] || { echo "demo: $RUN is missing; run make first" >&2; exit 1; }
[ -f build/clients/GAME.COM ] || { echo "demo: build/clients/GAME.COM is missing; run make first" >&2; exit 1; }

DEMO=build/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/hd/MISSION" "$DEMO/cd/MISSION"
printf 'Custom mission M01, from the hard drive' > "$DEMO/hd/MISSION/M01.QMF"
printf 'Custom briefing M01, from the hard drive' > "$DEMO/hd/MISSION/M01.BRF"
printf 'Original mission M01 from the CD' > "$DEMO/cd/MISSION/M01.QMF"
printf 'Original briefing M01 from the CD' > "$DEMO/cd/MISSION/M01.BRF"
printf 'Campaign data from the CD' > "$DEMO/cd/MISSION/CAMPAIGN.DAT"
cp build/clients/GAME.COM "$DEMO/cd/"

echo "Hard drive C: holds C:\\MISSION\\M01.QMF and M01.BRF (custom missions)."
echo "CD drive D: holds the game: D:\\GAME.COM, and D:\\MISSION\\M01.QMF, M01.BRF"
echo "and CAMPAIGN.DAT."
echo "GAME stands in for the CD's game: it loads mission M01 (M01.QMF and M01.BRF"
echo "from \\MISSION on its own drive) through DOS and says which drive each file"
echo "came from. OPENTEST opens one file through DOS and shows the path afterwards,"
echo "what it read, and whether every register came back unchanged."
echo

"$RUN" --mount c "$DEMO/hd" --cdrom d "$DEMO/cd" --codes -- \
    --shell "D:" "GAME M01" \
    --shell "C:" "ZOT C" \
    --shell "D:" "GAME M01" \
    "OPENTEST D:\\MISSION\\CAMPAIGN.DAT" \
    "OPENTEST D:\\MISSION\\M01.QMF" \
    "ZOT C" \
    "ZOT /U" \
    "GAME M01" \
    "ZOT /U" | tee "$DEMO/session.txt"

echo
# Where each of GAME's three loads of M01.QMF came from, and what OPENTEST
# read of CAMPAIGN.DAT, a file ZOT does not keep.
froms=$(tr -d '\r' < "$DEMO/session.txt" | sed -n 's/^  D:\\MISSION\\M01\.QMF  from \([A-Z]\):.*/\1/p' | tr -d '\n')
campaign=$(tr -d '\r' < "$DEMO/session.txt" | grep -A3 '^PATH=D:\\MISSION\\CAMPAIGN' | grep '^DATA=' || true)
ok=no
if [ "$froms" = DCD ] && echo "$campaign" | grep -q 'from the CD'; then
    ok=yes
fi

# ZOT C and the game on DOSBox's real screen, as a picture.
sh scripts/demo_screenshot.sh || echo "(no screenshot: see the message above)"
echo

if [ "$ok" = yes ]; then
    echo "Redirection worked: the game read mission M01 from C: while ZOT was installed, and from the CD (D:) before and after."
else
    echo "Redirection did NOT work as expected; see $DEMO/session.txt."
    exit 1
fi
