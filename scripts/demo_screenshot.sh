#!/bin/sh
# A picture of ZOT at work, as a player sees it: DOSBox in a real X window
# (on Xvfb) runs ZOT C, then the stand-in game from the CD (D:), which loads
# mission M01 from the hard drive; DOSBox's own capture key (Ctrl+F5, sent
# with xdotool) saves the DOS screen as a PNG, copied to build/demo/screen.png.
# Bounded in time: DOSBox and Xvfb are ended however the run goes.
set -u
cd "$(dirname "$0")/.." || exit 1

OUT=build/demo/screen.png
WORK=build/demo/shot
LIMIT=${ZOT_SHOT_TIMEOUT:-30}   # seconds for the whole DOSBox part

sh scripts/deps.sh dosbox xvfb xdotool || exit 1
for f in build/ZOT.COM build/clients/GAME.COM; do
  [ -f "$f" ] || { echo "demo_screenshot: $f is missing; run make first" >&2; exit 1; }
done

rm -rf "$WORK" "$OUT"
mkdir -p "$WORK/hd/MISSION" "$WORK/cd/MISSION" "$WORK/flag" "$WORK/capture"
cp build/ZOT.COM "$WORK/hd/"
cp build/clients/GAME.COM "$WORK/cd/"
printf 'Custom mission M01, from the hard drive' > "$WORK/hd/MISSION/M01.QMF"
printf 'Custom briefing M01, from the hard drive' > "$WORK/hd/MISSION/M01.BRF"
printf 'Original mission M01 from the CD' > "$WORK/cd/MISSION/M01.QMF"
printf 'Original briefing M01 from the CD' > "$WORK/cd/MISSION/M01.BRF"
W=$(cd "$WORK" && pwd)

# Mounting happens with echo off and is cleared away, so the screen starts at
# the first command. The flag drive Y: is only for the finish marker, written
# by a line that is not echoed.
cat > "$W/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[render]
frameskip=0
aspect=false
scaler=none
[dosbox]
machine=svga_s3
memsize=16
captures=$W/capture
[cpu]
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[dos]
keyboardlayout=none
[autoexec]
@echo off
mount c "$W/hd" >NUL
mount d "$W/cd" -t cdrom >NUL
mount y "$W/flag" >NUL
c:
cls
@echo on
ZOT C
D:
GAME M01
@echo ready>Y:\\READY.TXT
EOF

XPID=""
DPID=""
cleanup() {
  [ -n "$DPID" ] && kill "$DPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  [ -n "$DPID" ] && wait "$DPID" 2>/dev/null
  [ -n "$XPID" ] && wait "$XPID" 2>/dev/null
  DPID=""; XPID=""
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$W/display" 2>"$W/xvfb.log" &
XPID=$!
start=$(date +%s)
elapsed() { echo $(( $(date +%s) - start )); }
while [ ! -s "$W/display" ]; do
  kill -0 "$XPID" 2>/dev/null || { echo "demo_screenshot: Xvfb failed; see $W/xvfb.log" >&2; exit 1; }
  [ "$(elapsed)" -ge 10 ] && { echo "demo_screenshot: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(cat "$W/display")
export DISPLAY
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  [ "$(elapsed)" -ge 10 ] && { echo "demo_screenshot: cannot reach Xvfb on $DISPLAY" >&2; exit 1; }
  sleep 0.1
done

SDL_AUDIODRIVER=dummy dosbox -conf "$W/dosbox.conf" >"$W/dosbox.log" 2>&1 &
DPID=$!

fail() { echo "demo_screenshot: $1; see $W/dosbox.log" >&2; exit 1; }
while [ ! -f "$W/flag/READY.TXT" ]; do
  kill -0 "$DPID" 2>/dev/null || fail "DOSBox ended early"
  [ "$(elapsed)" -ge "$LIMIT" ] && fail "the session did not finish in ${LIMIT}s"
  sleep 0.1
done
win=$(xdotool search --name '^DOSBox' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no DOSBox window found"
# Let the final prompt reach the screen, then press the capture key with the
# pointer over the window (no window manager: keyboard focus follows it).
sleep 0.5
xdotool mousemove --window "$win" 10 10 >/dev/null 2>&1
xdotool windowfocus "$win" >/dev/null 2>&1
shot=""
tries=0
while [ -z "$shot" ]; do
  if [ $((tries % 20)) = 0 ]; then
    xdotool key --clearmodifiers ctrl+F5 >/dev/null 2>&1
  fi
  tries=$((tries + 1))
  shot=$(find "$W/capture" -name '*.png' | head -n 1)
  [ -n "$shot" ] && break
  kill -0 "$DPID" 2>/dev/null || fail "DOSBox ended before the capture"
  [ "$(elapsed)" -ge "$LIMIT" ] && fail "no capture in ${LIMIT}s"
  sleep 0.1
done
sleep 0.3   # DOSBox writes the file in one go, but give it a moment to close it
cleanup
cp "$shot" "$OUT" || exit 1
echo "demo_screenshot: DOS screen saved to $OUT ($(elapsed)s)"
[ -s "$OUT" ]
