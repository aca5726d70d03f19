#!/bin/sh
# A real X window under Xvfb receives a key press and a mouse click sent by xdotool through the polled input.
# Exit 77 (skipped) when Xvfb or xdotool is missing; tools/setup.sh installs both.
demo=$1
work=$2
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run or xdotool missing"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
export GRELMOTH_DUMP="$work/dump.txt"
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$0" & pid=$!
    win=$(xdotool search --sync --name "platform demo" | head -n 1)
    sleep 0.3
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
    xdotool key --window "$win" Escape
    sleep 0.2
    xdotool mousemove --window "$win" 40 30 click 1
    # The demo ends by itself once both have come; it is stopped if they never do.
    for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null
    wait $pid
' "$demo"
cat "$GRELMOTH_DUMP" 2>/dev/null
grep -q "hit 27" "$GRELMOTH_DUMP" && grep -q "click x1" "$GRELMOTH_DUMP" || { echo "the key press or the click did not arrive"; exit 1; }
