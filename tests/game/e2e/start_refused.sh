#!/bin/sh
# The display server refuses the game's connection once, right after the launcher's window has closed, and takes
# the next one: the game opens its window and runs, and the error stream says nothing of the refusal (neither that
# the video system could not start nor that no display can be opened).
# The refusal is a wrong cookie. The program reads its XAUTHORITY file for each connection; here that file is a
# named pipe, and each read waits for this script to serve it, so no step depends on how fast the machine is. The
# first read after the launcher has drawn its fifth frame gets the wrong cookie, every other read the right one.
# Exit 77 (skipped) when Xvfb or xauth is missing.
exe=$1
work=$2
command -v Xvfb >/dev/null && command -v xauth >/dev/null && command -v mcookie >/dev/null ||
    { echo "Xvfb, xauth or mcookie missing"; exit 77; }

xvfb=
server=
cleanup() {
    for pid in $server $xvfb; do kill -9 "$pid" 2>/dev/null; done
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/stderr.txt" 2>/dev/null; exit 1; }

# A copy of the program beside a copy of its data, so the run rewrites nothing in the build tree.
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$exe" "$work/" && cp -r "$(dirname "$exe")/data" "$(dirname "$exe")/src" "$work/" || exit 1

# The server admits only clients that show its cookie (it takes every cookie in its file, whatever display the
# entry names), and picks a free display, writing its number to fd 3.
cookie=$(mcookie)
XAUTHORITY="$work/server.auth" xauth -q add :0 . "$cookie" 2>/dev/null || fail "xauth could not write the server's cookie"
Xvfb -displayfd 3 -auth "$work/server.auth" -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.txt" &
xvfb=$!
n=0
while [ ! -s "$work/display" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
XAUTHORITY="$work/right.auth" xauth -q add "$DISPLAY" . "$cookie" 2>/dev/null || exit 1
XAUTHORITY="$work/wrong.auth" xauth -q add "$DISPLAY" . "$(mcookie)" 2>/dev/null || exit 1

mkfifo "$work/xauthority" || exit 1
(
    while :; do
        # Opening the pipe waits for the program to open it; what it is served is chosen only then.
        exec 3>"$work/xauthority"
        if [ -e "$work/launcher.png" ] && [ ! -e "$work/refused" ]; then
            cat "$work/wrong.auth" >&3
            : >"$work/refused"
        else
            cat "$work/right.auth" >&3
        fi
        exec 3>&-
    done
) &
server=$!

printf '10 click 1\n' >"$work/script.txt"
export XAUTHORITY="$work/xauthority" GRELMOTH_FIXED_CLOCK=1 GRELMOTH_MAX_FRAMES=60 GRELMOTH_DUMP="$work/dump.txt"
export GRELMOTH_INPUT_SCRIPT="$work/script.txt" GRELMOTH_SHOT="5:$work/launcher.png"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
# No driver named: only drivers that show a window are tried, the case in which the program gives its advice.
unset SDL_VIDEODRIVER
timeout 120 "$work/$(basename "$exe")" 2>"$work/stderr.txt"
rc=$?
[ -e "$work/refused" ] || fail "the game never connected again after the launcher (status $rc)"
[ $rc -eq 0 ] || fail "the game ended with status $rc"
frames=$(sed -n 's/^frames //p' "$work/dump.txt")
[ "$frames" = 60 ] || fail "the game did not run to its last frame ($frames frames)"
for line in "could not start" "could not be opened" "No display can be opened" "Set DISPLAY"; do
    ! grep -qF "$line" "$work/stderr.txt" || fail "a start that opened its window says: $line"
done
echo "PASS"
