#!/bin/sh
# Runs every fuzz target of a fuzz build (fuzz/README.md) for SECONDS seconds,
# all targets at once, one libFuzzer process each, seeded from the target's
# committed corpus and dictionary. What a run finds goes under BUILD, never
# into the committed corpus:
#   BUILD/fuzz-work/<target>/   new corpus entries of this run
#   BUILD/crashes/<target>/     inputs that crashed, leaked, hung, ran out of
#                               memory or drew a sanitizer report
#   BUILD/fuzz-logs/<target>.log
# Both folders start empty each run, so the figures are this run's. A target
# that fails has its report and each of its inputs, as base64, printed here,
# so that the log alone reproduces it. Ends with status 1 if any target failed.
#   usage: scripts/run-fuzz.sh BUILD [SECONDS]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
targets=$(sed -n 's/^set(TAVRO_FUZZ_TARGETS \(.*\))$/\1/p' "$here/fuzz/targets.cmake")
[ -n "$targets" ] || { echo "no fuzz targets named in fuzz/targets.cmake" >&2; exit 2; }

# Readable stacks: the symbolizer is not on the PATH under its plain name
# when only llvm-14 is installed.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

mkdir -p "$build/fuzz-logs"

fuzz_target() {
    target=$1
    work=$build/fuzz-work/$target
    crashes=$build/crashes/$target
    log=$build/fuzz-logs/$target.log
    rm -rf "$work" "$crashes"
    mkdir -p "$work" "$crashes"
    dict=""
    [ -f "$here/fuzz/dict/$target.dict" ] && dict="-dict=$here/fuzz/dict/$target.dict"
    # -timeout: no input of at most 4 KB takes a second; ten means a hang.
    status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crashes/" $dict "$work" "$here/fuzz/corpus/$target" \
        >"$log" 2>&1 || status=$?
    echo "$status" >"$log.status"
}

echo "fuzzing $(echo $targets | wc -w) targets for $seconds s each, side by side"
for target in $targets; do
    fuzz_target "$target" &
done
wait

# The figure a libFuzzer stat line gives, or "-".
final_stat() {
    value=$(sed -n "s/^stat::$1: *//p" "$2" | tail -n 1)
    echo "${value:--}"
}

failed=""
for target in $targets; do
    log=$build/fuzz-logs/$target.log
    crashes=$build/crashes/$target
    status=$(cat "$log.status")
    found=$(find "$crashes" -type f | wc -l)
    [ "$status" -eq 0 ] && [ "$found" -eq 0 ] && continue
    failed="$failed $target"
    echo
    echo "=== $target FAILED (status $status): its log without the progress lines"
    grep -v '^#[0-9]' "$log" || true
    for input in $(find "$crashes" -type f | sort); do
        echo "--- $input ($(wc -c <"$input") bytes); to run it again:"
        echo "echo '$(base64 -w 0 "$input")' | base64 -d >input && $build/fuzz/fuzz_$target input"
    done
done

echo
printf '%-16s %12s %8s %8s %16s %8s\n' target executions exec/s coverage "corpus new+seeds" crashes
for target in $targets; do
    log=$build/fuzz-logs/$target.log
    # The last status line libFuzzer printed: "#N ... cov: C ft: F corp: ..."
    coverage=$(grep -o ' cov: [0-9]*' "$log" | tail -n 1 | tr -dc '0-9')
    new=$(find "$build/fuzz-work/$target" -type f | wc -l)
    seeds=$(find "$here/fuzz/corpus/$target" -type f | wc -l)
    printf '%-16s %12s %8s %8s %16s %8s\n' "$target" "$(final_stat number_of_executed_units "$log")" \
        "$(final_stat average_exec_per_sec "$log")" "${coverage:--}" "$new+$seeds" \
        "$(find "$build/crashes/$target" -type f | wc -l)"
done

if [ -n "$failed" ]; then
    echo
    echo "fuzzing failed:$failed (inputs in $build/crashes/)"
    exit 1
fi
