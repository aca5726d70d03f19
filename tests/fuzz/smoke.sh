#!/usr/bin/env bash
# A short fuzz run of every target from the seeds: smoke.sh <seconds per target> <fuzz_seeds> <target>...
# Runs from an empty folder, so texture names inside the inputs find nothing on disk. A crash, a sanitizer
# report (a leak included) or an unsound model fails the run; the input that did it is kept in fuzz-artifacts/
# for replaying. What system libraries leak is suppressed by name in lsan.supp, beside this script.
set -euo pipefail
seconds=$1
seeds=$2
shift 2

here=$(pwd)
# A leak fails the run like any other report; only system libraries' own leaks are suppressed.
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$here/fuzz-artifacts"
"$seeds" "$work/corpus"

status=0
count=0
for target in "$@"; do
    count=$((count + 1))
    name=$(basename "$target")
    case "$name" in
    fuzz_reader_*)
        kind=${name#fuzz_reader_}
        kind=${kind%%_*} # a second target of a kind (fuzz_reader_3ds_inc) shares its seeds
        ;;
    fuzz_inc_*) kind=${name#fuzz_inc_} ;;
    fuzz_dds) kind=dds ;;
    fuzz_texture_image | fuzz_heightmap) kind=image ;;
    fuzz_game_console) kind=console ;;
    fuzz_game_map) kind=map ;;
    fuzz_game_build_number) kind=buildnumber ;;
    fuzz_input_script) kind=inputscript ;;
    platform_fuzz_decoders) kind=decoders ;;
    *) echo "smoke: no seeds for $name"; status=1; continue ;;
    esac
    # One line as each target starts, so a long run shows where it is.
    echo "== $count of $#: $name, ${seconds} s from the $kind seeds"
    if ! (cd "$work/empty" && "$target" -seed=1 -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$here/fuzz-artifacts/$name-" \
        "$work/corpus/$kind" 2>"$work/$name.log"); then
        tail -n 40 "$work/$name.log"
        echo "smoke: $name failed; the input is in $here/fuzz-artifacts/"
        status=1
    fi
done
exit $status
