#!/usr/bin/env bash
# Installs what is missing, builds both deliverables' variants and runs every test in both.
# JOBS sets how many compiles and tests run at once (a positive whole number; default: one per core). Each build
# prints a line at every tenth of its steps and one when it ends; the full compiler output is kept in
# build/<name>.log and shown on a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Checked before anything is installed or built: a bad value would otherwise reach ninja and ctest.
if [ -n "${JOBS:-}" ] && ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/test.sh: JOBS must be a positive whole number (the compiles and tests run at once), not '$JOBS'" >&2
    exit 2
fi

start=$(date +%s)
stage() { printf '[%s, %ds] %s\n' "$(date +%H:%M:%S)" $(($(date +%s) - start)) "$*"; }

tools/setup.sh
jobs=${JOBS:-$(nproc)}
stage "set-up done; building with $jobs jobs"

# build <folder> <name> [cmake --build arguments...]: the build with a short count of the steps done.
build() {
    local dir=$1 name=$2
    shift 2
    local log=build/$name.log status
    set +e
    NINJA_STATUS='@@ %f/%t ' cmake --build "$dir" -j "$jobs" "$@" 2>&1 | tee "$log" | awk -v name="$name" '
        /^@@ [0-9]+\/[0-9]+ / {
            split($2, n, "/")
            # A CMake re-run inside the build changes the total: count the tenths of the new one from the start.
            if (n[2] != total) { total = n[2]; shown = 0 }
            tenth = int(10 * n[1] / n[2])
            if (tenth > shown) { shown = tenth; printf "  %s: %d of %d steps\n", name, n[1], n[2]; fflush() }
        }'
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        echo "$name build failed:"
        grep -v '^@@ ' "$log" | tail -n 200
        return "$status"
    fi
    stage "$name built"
}

configure_variant() {
    local variant=$1
    # The benchmarks are built once, with the debug variant: they only need to keep compiling here.
    local bench=OFF
    [ "$variant" = debug ] && bench=ON
    cmake -S . -B "build/$variant" -G Ninja -DQUORVEL_VARIANT="$variant" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGRELMOTH_BENCH=$bench >"build/$variant.configure.log" 2>&1 ||
        { cat "build/$variant.configure.log"; return 1; }
}

# One build at a time, each with every job: two at once would ask twice the cores and memory.
mkdir -p build
for variant in debug release; do
    configure_variant "$variant"
    build "build/$variant" "$variant"
done

export LP_NUM_THREADS=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
for variant in debug release; do
    stage "tests: $variant"
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs"
done

# The fuzz smoke run needs clang's libFuzzer and sanitizers: a third build, of the fuzz targets alone.
if command -v clang++ >/dev/null 2>&1; then
    stage "fuzz build"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g -DNDEBUG" -DGRELMOTH_BENCH=OFF >build/fuzz.configure.log 2>&1 ||
        { cat build/fuzz.configure.log; exit 1; }
    build build/fuzz fuzz --target fuzz_smoke_targets
    stage "fuzz smoke run"
    # Verbose, so the line each target prints as it starts shows at once instead of after the whole run.
    ctest --test-dir build/fuzz -L fuzz --output-on-failure --verbose
else
    stage "fuzz smoke run skipped: clang++ not found"
fi
stage "all tests passed"
