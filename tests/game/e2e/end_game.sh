#!/bin/sh
# Ends the running game from outside. The game runs in a real X window on a private Xvfb that this script starts
# itself, so that it can stop the display under the running game.
#   display:  the display server ends during play: the game ends within a few seconds with status 1, the line on
#             the error stream and its dump written.
#   launcher: SIGTERM while the launcher waits for a click: the game ends cleanly (dump written) with status 143.
#   play:     SIGINT during play: the game ends cleanly with status 130 and the sound device closed.
#   interrupt: SIGINT to the game and its display server together, as a Ctrl-C in a terminal under xvfb-run does:
#             the game ends with status 130 and does not call the display lost.
#   frozen:   the display server stops answering during play, then SIGTERM: the game cannot end cleanly, and still
#             ends within a few seconds with status 143.
# Exit 77 (skipped) when Xvfb is missing.
exe=$1
work=$2
mode=$3
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
limit=6 # seconds the game may take to end; it is meant to take at most 2

xvfb=
game=
cleanup() {
    [ -z "$game" ] || kill -9 "$game" 2>/dev/null
    [ -z "$xvfb" ] || { kill -CONT "$xvfb"; kill -9 "$xvfb"; } 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/stderr.txt" "$work/dump.txt" 2>/dev/null; exit 1; }
# wait_for SECONDS COMMAND...: true as soon as the command succeeds, false when the time runs out.
wait_for() {
    n=$(($1 * 20))
    shift
    while [ $n -gt 0 ]; do
        "$@" && return 0
        sleep 0.05
        n=$((n - 1))
    done
    return 1
}
alive() { kill -0 "$game" 2>/dev/null; }
gone() { ! alive; }
now() { date +%s%N; }
t0=$(now)
# stamp TEXT: a progress line with the milliseconds since the start, for reading a slow run's log.
stamp() { echo "$((($(now) - t0) / 1000000)) ms: $*"; }

# A copy of the program beside a copy of its data, so the run rewrites nothing in the build tree.
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$exe" "$work/" && cp -r "$(dirname "$exe")/data" "$(dirname "$exe")/src" "$work/" || exit 1

# The server picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
xvfb=$!
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null GRELMOTH_DUMP="$work/dump.txt"
unset GRELMOTH_FIXED_CLOCK GRELMOTH_MAX_FRAMES GRELMOTH_INPUT_SCRIPT GRELMOTH_SHOT

# The game starts in the background, with SIGINT given back (the shell has background jobs ignore it), and the
# script waits until the frame whose picture marks the moment to act has been drawn.
if [ "$mode" = launcher ]; then
    export GRELMOTH_SHOT="5:$work/mark.png"
else
    printf '0 click 1\n' >"$work/script.txt"
    export GRELMOTH_INPUT_SCRIPT="$work/script.txt" GRELMOTH_SHOT="15:$work/mark.png"
fi
env --default-signal=INT "$work/$(basename "$exe")" 2>"$work/stderr.txt" &
game=$!
stamp "the game starts on display $DISPLAY"
marked() { test -s "$work/mark.png" || gone; }
wait_for 90 marked && alive || fail "the game did not reach the frame to act at"
stamp "the game is in position"

case "$mode" in
display)
    kill "$xvfb"
    status=1 line="The connection to the display $DISPLAY was lost: the program ends"
    ;;
launcher)
    kill -TERM "$game"
    status=143 line="Asked to stop (SIGTERM)"
    ;;
play)
    kill -INT "$game"
    status=130 line="Asked to stop (SIGINT)"
    ;;
interrupt)
    kill -INT "$game" "$xvfb"
    status=130 line="Asked to stop (SIGINT)"
    ;;
frozen)
    kill -STOP "$xvfb"
    sleep 0.5
    kill -TERM "$game"
    status=143 line="Asked to stop (SIGTERM)"
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
start=$(now)
wait_for $limit gone || fail "the game still runs $limit s later"
ms=$((($(now) - start) / 1000000))
wait "$game"
rc=$?
game=
echo "ended after $ms ms with status $rc"
[ $rc -eq $status ] || fail "the game ended with status $rc, not $status"
grep -qF "$line" "$work/stderr.txt" || fail "the error stream lacks the line: $line"
if [ "$mode" = interrupt ]; then
    ! grep -q "was lost" "$work/stderr.txt" || fail "a stop was taken for a lost display"
fi
if [ "$mode" != frozen ]; then
    frames=$(sed -n 's/^frames //p' "$work/dump.txt")
    [ -n "$frames" ] && [ "$frames" -ge 5 ] || fail "no dump was written as the game ended ($frames frames)"
fi
# The sound library reports a device still open when the program unloads it.
! grep -q "device not closed" "$work/stderr.txt" || fail "the run ended with the sound device open"
echo "PASS: $mode"
