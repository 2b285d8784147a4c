#!/bin/sh
# ZOT's main job, shown: a headless DOSBox session in which ZOT redirects a
# mission file from the CD to the hard drive, and is removed again.
set -e
cd "$(dirname "$0")/.."
RUN=build/host/tests/dosbox/dosbox_run
[ -x "$RUN" ] || { echo "demo: $RUN is missing; run make first" >&2; exit 1; }

DEMO=build/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/hd/MISSION" "$DEMO/cd/MISSION"
printf 'Custom mission M01 from the hard disk' > "$DEMO/hd/MISSION/M01.QMF"
printf 'Custom briefing M01 from the hard disk' > "$DEMO/hd/MISSION/M01.BRF"
printf 'Original mission M01 from the CD' > "$DEMO/cd/MISSION/M01.QMF"
printf 'Original briefing M01 from the CD' > "$DEMO/cd/MISSION/M01.BRF"
printf 'Campaign data from the CD' > "$DEMO/cd/MISSION/CAMPAIGN.DAT"

echo "Hard drive C: holds C:\\MISSION\\M01.QMF and M01.BRF (custom missions)."
echo "CD drive E: holds E:\\MISSION\\M01.QMF, M01.BRF and CAMPAIGN.DAT (the game's)."
echo "OPENTEST opens a file through DOS (INT 21h function 3Dh) as the game would,"
echo "and shows the path afterwards and what it read."
echo

"$RUN" --mount c "$DEMO/hd" --cdrom e "$DEMO/cd" --codes -- \
    "OPENTEST E:\\MISSION\\M01.QMF" \
    "ZOT C" \
    "OPENTEST E:\\MISSION\\M01.QMF" \
    "OPENTEST E:\\MISSION\\CAMPAIGN.DAT" \
    "ZOT C" \
    "ZOT /U" \
    "OPENTEST E:\\MISSION\\M01.QMF" \
    "ZOT /U" | tee "$DEMO/session.txt"

echo
reads=$(grep '^DATA=' "$DEMO/session.txt" | tr -d '\r')
first=$(echo "$reads" | sed -n 1p)
during=$(echo "$reads" | sed -n 2p)
other=$(echo "$reads" | sed -n 3p)
after=$(echo "$reads" | sed -n 4p)
ok=no
if echo "$first" | grep -q 'from the CD' && echo "$during" | grep -q 'from the hard disk' &&
   echo "$other" | grep -q 'from the CD' && echo "$after" | grep -q 'from the CD'; then
    ok=yes
fi

# The same install and redirected open on DOSBox's real screen, as a picture.
sh scripts/demo_screenshot.sh || echo "(no screenshot: see the message above)"
echo

if [ "$ok" = yes ]; then
    echo "Redirection worked: E:\\MISSION\\M01.QMF was read from C: while ZOT was installed, and from E: before and after."
else
    echo "Redirection did NOT work as expected; see $DEMO/session.txt."
    exit 1
fi
