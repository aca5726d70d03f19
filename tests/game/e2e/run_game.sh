#!/bin/sh
# Runs the game end to end in a real X window under Xvfb, on the fixed clock with a scripted click and keys.
#   play:  the launcher shows and a click passes it; F5 saves the upscaled picture with its scan lines; Escape
#          held ends the run with status 0 after about 300 frames; the build number rises by one.
#   crash: a run-time error raised at frame 30 ends on the crash screen with its four lines and a failure status, the
#          flip of frame 30 showing it; raised at frames 1-6, before the world starts, or in a run whose launcher gets
#          no click, it comes at its frame as well.
#   walk:  the player walks and shoots (HUD bars and crosshair on screen, the shots raise the music's intensity),
#          Tab tints the picture through the inventory, the mouse turns the view, and "exit" typed into the console opened with the
#          backquote key ends the run at that frame; the dump holds the player's state.
#   chase: from the spawn the figure is in view, and after a dozen shots it closes in on the player and stops
#          within 10 units.
#   exec:  the start-up command file runs a file that runs itself two or three times (inputs found by fuzzing):
#          each inner run is refused by name, the frames go on and Escape ends the run; the scroll-back holds 21
#          lines at most.
#   switches: a bad value of a setting ends the run with status 2 and says which, before the window opens (no
#          launcher picture, no dump, no new build number).
#   outputs: a dump or a shot that cannot be written (a full disk, a file under /proc) is named on the error stream
#          and the run, which goes on to its end, ends with status 1; without its start-up command file the game
#          says so on the error stream and runs an empty world.
#   nodisplay: with DISPLAY unset, or naming a display no server answers at, and no video driver named, the game
#          says no display can be opened and what to do, and ends with a failure status within seconds.
#   Every mode ends with the sound device closed, and each run is judged by the game's own status.
# Exit 77 (skipped) when xvfb-run is missing.
exe=$1
check=$2
work=$3
mode=$4
command -v xvfb-run >/dev/null || { echo "xvfb-run missing"; exit 77; }
fail() { echo "FAIL: $*"; cat "$work/dump.txt" 2>/dev/null; exit 1; }
# game_run ERRORS [NAME=VALUE...]: one run of the game under a virtual display with the settings given, its error
# stream in ERRORS. rc is the game's own status, never xvfb-run's (which can end otherwise, as 5 when it cannot clean
# up): a run that left no status of the game's fails.
game_run() {
    errors=$1
    shift
    rm -f "$work/status"
    env "$@" xvfb-run -a -s "-screen 0 1280x720x24" sh -c '"$0"; echo $? >"$1"' "$game" "$work/status" 2>"$errors"
    xvfb=$?
    rc=$(cat "$work/status" 2>/dev/null)
    [ -n "$rc" ] || fail "the game left no status (xvfb-run ended with $xvfb)"
}

# A copy of the program beside a copy of its data, so the run rewrites nothing in the build tree.
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$exe" "$work/" && cp -r "$(dirname "$exe")/data" "$(dirname "$exe")/src" "$work/" || exit 1
rm -f "$work"/data/screenshots/*
before=$(tr -dc '0-9' <"$work/src/versionnum.qnl")
game="$work/$(basename "$exe")"

export GRELMOTH_FIXED_CLOCK=1 GRELMOTH_SEED=7 GRELMOTH_DUMP="$work/dump.txt" GRELMOTH_INPUT_SCRIPT="$work/script.txt"
export GRELMOTH_MAX_FRAMES=900 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
case "$mode" in
play)
    printf '0 click 1\n200 keydown 116\n201 keyup 116\n300 keydown 27\n' >"$work/script.txt"
    game_run "$work/stderr.txt" GRELMOTH_SHOT="1:$work/launcher.png"
    [ $rc -eq 0 ] || fail "the game ended with status $rc"
    frames=$(sed -n 's/^frames //p' "$work/dump.txt")
    [ -n "$frames" ] && [ "$frames" -ge 300 ] && [ "$frames" -le 305 ] || fail "Escape did not end the run at frame 300 ($frames frames)"
    "$check" bright "$work/launcher.png" || fail "the launcher's picture is not on screen"
    shots=$(ls "$work"/data/screenshots/*.png 2>/dev/null | wc -l)
    [ "$shots" -eq 1 ] || fail "F5 saved $shots screenshots"
    "$check" scanlines "$work"/data/screenshots/*.png || fail "the screenshot shows no scan lines"
    # The player has stood at the spawn all along: the figure stands clear of the camera, in its view.
    seen=$(sed -n 's/^camera distance \([0-9]*\)[^ ]* in view \([01]\)$/\1 \2/p' "$work/dump.txt")
    [ -n "$seen" ] && [ "${seen% *}" -ge 16 ] && [ "${seen#* }" = 1 ] || fail "the figure is not seen from the spawn ($seen)"
    after=$(tr -dc '0-9' <"$work/src/versionnum.qnl")
    case "$(basename "$exe")" in
    *.debug) [ "$after" -eq $((before + 1)) ] || fail "the build number went from $before to $after" ;;
    *) [ "$after" -eq "$before" ] || fail "the earlier revision rewrote the build number ($before to $after)" ;;
    esac
    ;;
crash)
    printf '0 click 1\n' >"$work/script.txt"
    # Frame 30 is the one whose flip shows the crash screen, as shots and the frame limit count frames.
    game_run "$work/stderr.txt" GRELMOTH_FAULT_FRAME=30 GRELMOTH_SHOT="30:$work/crash.png"
    [ $rc -ne 0 ] || fail "the crash screen ended with status 0"
    for line in "Grelmoth Engine Crash!!!" "Build: " "Crash Reason: Forced run-time error at frame 30" \
                "Press any key to terminate engine."; do
        grep -qF "$line" "$work/dump.txt" || fail "the crash screen lacks the line: $line"
    done
    "$check" green "$work/crash.png" || fail "the crash screen's text is not on screen"
    [ "$(sed -n 's/^frames //p' "$work/dump.txt")" = 30 ] || fail "the error did not come at frame 30"
    # Before the world starts (the launcher, the loading), and in a run whose launcher gets no click, the error comes
    # at its frame too.
    for run in "1 click" "4 click" "6 click" "5 none"; do
        n=${run% *}
        if [ "${run#* }" = click ]; then printf '0 click 1\n' >"$work/script.txt"; else : >"$work/script.txt"; fi
        rm -f "$work/dump.txt"
        game_run "$work/early.txt" GRELMOTH_FAULT_FRAME=$n GRELMOTH_MAX_FRAMES=60
        cat "$work/early.txt" >>"$work/stderr.txt"
        [ $rc -ne 0 ] || fail "frame $n ($run): the run ended with status 0"
        grep -qF "Crash Reason: Forced run-time error at frame $n" "$work/early.txt" || fail "frame $n ($run): no error"
        [ "$(sed -n 's/^frames //p' "$work/dump.txt")" = "$n" ] || fail "frame $n ($run): the error did not come then"
    done
    ;;
walk)
    cat >"$work/script.txt" <<'SCRIPT'
0 click 1
60 keydown 87
160 keyup 87
170 click 1
175 click 1
180 click 1
200 keydown 9
201 keyup 9
260 keydown 9
261 keyup 9
280 mousemove 50 0
300 keydown 192
301 keyup 192
310 char exit
320 keydown 13
321 keyup 13
600 keydown 27
SCRIPT
    game_run "$work/stderr.txt" GRELMOTH_SHOT="190:$work/hud.png,250:$work/inventory.png"
    [ $rc -eq 0 ] || fail "the game ended with status $rc"
    frames=$(sed -n 's/^frames //p' "$work/dump.txt")
    [ "$frames" = 320 ] || fail "the typed exit did not end the run at frame 320 ($frames frames)"
    grep -qx "exit" "$work/dump.txt" || fail "the console did not echo the typed command"
    grep -q "^on ground 2 crouching 0" "$work/dump.txt" || fail "the player is not standing on the floor"
    z=$(sed -n 's/^position [^ ]* [^ ]* \([0-9]*\).*/\1/p' "$work/dump.txt")
    [ -n "$z" ] && [ "$z" -ge 40 ] || fail "the player did not walk forward (z $z)"
    grep -q "^pitch [^ ]* yaw -5\.0" "$work/dump.txt" || fail "moving the mouse 50 pixels right did not turn the view 5 degrees"
    "$check" crosshair "$work/hud.png" || fail "no crosshair at the centre"
    "$check" hud "$work/hud.png" || fail "no HUD bars in the corner"
    "$check" plain "$work/hud.png" || fail "the sky is not blue before the inventory"
    "$check" sepia "$work/inventory.png" || fail "the inventory did not tint the picture"
    ;;
chase)
    {
        echo "0 click 1"
        for f in $(seq 100 3 133); do echo "$f click 1"; done
        echo "560 keydown 27"
    } >"$work/script.txt"
    game_run "$work/stderr.txt"
    [ $rc -eq 0 ] || fail "the game ended with status $rc"
    # The figure steps 0.2 a frame while it is farther than 10 units.
    d=$(sed -n 's/^player distance \([0-9]*\.[0-9]\).*/\1/p' "$work/dump.txt" | tr -d .)
    [ -n "$d" ] && [ "$d" -ge 97 ] && [ "$d" -le 100 ] || fail "the figure did not close in to 10 units (distance $d tenths)"
    ;;
exec)
    hostile="$(cd "$(dirname "$0")/../../data/hostile" && pwd)" || exit 1
    printf 'exec fz.txt\n' >>"$work/data/bat/autoexec.txt"
    printf '0 click 1\n60 keydown 27\n' >"$work/script.txt"
    for times in twice three-times; do
        cp "$hostile/console-exec-self-$times.txt" "$work/fz.txt" || exit 1
        rm -f "$work/dump.txt"
        game_run "$work/exec-$times.txt"
        cat "$work/exec-$times.txt" >>"$work/stderr.txt"
        [ $rc -eq 0 ] || fail "the game ended with status $rc ($times)"
        frames=$(sed -n 's/^frames //p' "$work/dump.txt")
        [ -n "$frames" ] && [ "$frames" -ge 60 ] && [ "$frames" -le 65 ] || fail "Escape did not end the run at frame 60 ($frames frames, $times)"
        console=$(sed -n '/^\[console\]$/,/^\[/p' "$work/dump.txt" | grep -v '^\[' | grep -c .)
        [ "$console" -le 21 ] || fail "the scroll-back holds $console lines ($times)"
        refused=$(grep -cx "Error: BAT 'fz.txt' is already running" "$work/dump.txt")
        expected=2
        [ $times = twice ] || expected=3
        [ "$refused" -eq $expected ] || fail "fz.txt was refused $refused times, not $expected ($times)"
    done
    ;;
switches)
    printf '0 click 1\n60 keydown 27\n' >"$work/script.txt"
    for bad in GRELMOTH_MAX_FRAMES=abc GRELMOTH_FAULT_FRAME=x; do
        rm -f "$work/dump.txt" "$work/launcher.png"
        game_run "$work/stderr.txt" "$bad" GRELMOTH_SHOT="1:$work/launcher.png"
        [ $rc -eq 2 ] || fail "$bad: the game ended with status $rc, not 2"
        grep -qF "$bad: not a whole number" "$work/stderr.txt" || fail "$bad: the error stream does not name it"
        [ ! -e "$work/launcher.png" ] && [ ! -e "$work/dump.txt" ] || fail "$bad: the game went on to open its window"
    done
    after=$(tr -dc '0-9' <"$work/src/versionnum.qnl")
    [ "$after" -eq "$before" ] || fail "the build number went from $before to $after"
    ;;
outputs)
    printf '0 click 1\n' >"$work/script.txt"
    # run NAME SETTING...: one run of 20 frames with the settings given; its status in rc, its errors in NAME.txt.
    run() {
        name=$1
        shift
        game_run "$work/$name.txt" GRELMOTH_MAX_FRAMES=20 "$@"
        cat "$work/$name.txt" >>"$work/stderr.txt"
    }
    run full-dump GRELMOTH_DUMP=/dev/full
    [ $rc -eq 1 ] || fail "a dump on a full disk ended the run with status $rc, not 1"
    grep -qF "Could not write the dump file: /dev/full" "$work/full-dump.txt" || fail "the dump's loss is not said"
    run lost-shots GRELMOTH_SHOT="5:/dev/full,10:/proc/version,15:$work/kept.png"
    [ $rc -eq 1 ] || fail "shots that were not written ended the run with status $rc, not 1"
    for shot in /dev/full /proc/version; do
        grep -qF "GRELMOTH_SHOT could not be written: $shot" "$work/lost-shots.txt" || fail "the lost shot $shot is not said"
    done
    [ -s "$work/kept.png" ] && [ "$(sed -n 's/^frames //p' "$work/dump.txt")" = 20 ] || fail "the run did not go on after the lost shots"
    rm "$work/data/bat/autoexec.txt"
    run no-autoexec
    [ $rc -eq 0 ] || fail "a run without its start-up command file ended with status $rc"
    grep -qF "Error: Can't read BAT 'data\bat\autoexec.txt'" "$work/no-autoexec.txt" || fail "the missing start-up file is not said"
    ;;
nodisplay)
    unset GRELMOTH_INPUT_SCRIPT GRELMOTH_MAX_FRAMES
    # A display number no server answers at.
    n=377
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    for display in unset ":$n"; do
        start=$(date +%s)
        if [ $display = unset ]; then
            env -u DISPLAY -u SDL_VIDEODRIVER timeout 15 "$game" 2>"$work/stderr.txt"
        else
            env -u SDL_VIDEODRIVER DISPLAY="$display" timeout 15 "$game" 2>"$work/stderr.txt"
        fi
        rc=$?
        seconds=$(($(date +%s) - start))
        [ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "DISPLAY $display: the game ended with status $rc"
        [ $seconds -le 5 ] || fail "DISPLAY $display: the game took $seconds s to end"
        grep -q "No display can be opened.*Set DISPLAY.*tools/run.sh" "$work/stderr.txt" ||
            { cat "$work/stderr.txt"; fail "DISPLAY $display: the error stream does not say there is no display"; }
    done
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
cat "$work/stderr.txt" >&2
# The sound library reports a device still open when the program unloads it.
! grep -q "device not closed" "$work/stderr.txt" || fail "the run ended with the sound device open"
echo "PASS: $mode"
