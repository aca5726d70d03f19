#!/usr/bin/env bash
# Installs what is missing, builds both deliverables' variants side by side and runs every test in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/setup.sh

jobs=$(nproc)
build_variant() {
    local variant=$1
    # The benchmarks are built once, with the debug variant: they only need to keep compiling here.
    local bench=OFF
    [ "$variant" = debug ] && bench=ON
    cmake -S . -B "build/$variant" -G Ninja -DQUORVEL_VARIANT="$variant" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGRELMOTH_BENCH=$bench >/dev/null
    cmake --build "build/$variant" -j "$jobs"
}

# Both variants build at once; each log is shown when its build ends.
mkdir -p build
status=0
build_variant debug >build/debug.log 2>&1 & pid_debug=$!
build_variant release >build/release.log 2>&1 & pid_release=$!
wait $pid_debug || { echo "debug build failed:"; cat build/debug.log; status=1; }
wait $pid_release || { echo "release build failed:"; cat build/release.log; status=1; }
[ $status -eq 0 ] || exit $status
echo "both variants built"

export LP_NUM_THREADS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
for variant in debug release; do
    echo "== tests: $variant =="
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs"
done

# The fuzz smoke run needs clang's libFuzzer and sanitizers: a third build, of the fuzz targets alone.
if command -v clang++ >/dev/null 2>&1; then
    echo "== fuzz smoke run =="
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g -DNDEBUG" -DGRELMOTH_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs" --target fuzz_smoke_targets
    ctest --test-dir build/fuzz -L fuzz --output-on-failure
else
    echo "== fuzz smoke run skipped: clang++ not found =="
fi
