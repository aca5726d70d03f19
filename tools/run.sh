#!/usr/bin/env bash
# Installs what is missing, builds quorvel.debug with its data set and starts it. With a display the game opens in
# a window; without one it runs a scripted demo under Xvfb on the fixed clock and saves screenshots.
# JOBS sets how many compiles run at once (a positive whole number; default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -n "${JOBS:-}" ] && ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/run.sh: JOBS must be a positive whole number (the compiles run at once), not '$JOBS'" >&2
    exit 2
fi

tools/setup.sh
cmake -S . -B build/debug -G Ninja -DQUORVEL_VARIANT=debug -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build/debug -j "${JOBS:-$(nproc)}" --target quorvel.debug

game=build/debug/quorvel.debug
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$game" "$@"
fi

# No display: a demo run without a person. Click past the launcher, look round, walk, take shots, then Escape.
out="$root/build/debug/demo_run"
rm -rf "$out" && mkdir -p "$out"
cat >"$out/script.txt" <<'SCRIPT'
0 click 1
60 mousemove 200 0
90 keydown 87
150 keyup 87
160 keydown 116
161 keyup 116
200 keydown 27
SCRIPT
echo "No display: running the scripted demo under Xvfb (screenshots in $out)"
status=0
GRELMOTH_FIXED_CLOCK=1 GRELMOTH_SEED=1 GRELMOTH_MAX_FRAMES=600 GRELMOTH_INPUT_SCRIPT="$out/script.txt" GRELMOTH_DUMP="$out/dump.txt" \
GRELMOTH_SHOT="1:$out/launcher.png,30:$out/frame_030.png,120:$out/frame_120.png,190:$out/frame_190.png" \
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    xvfb-run -a -s "-screen 0 1280x720x24" "$game" "$@" || status=$?
cat "$out/dump.txt" 2>/dev/null || true
ls -1 "$out"/*.png build/debug/data/screenshots/*.png 2>/dev/null || true
exit $status
