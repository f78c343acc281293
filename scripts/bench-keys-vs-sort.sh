#!/usr/bin/env bash
# Building and searching a key against sorting the same key column with
# sort(1). Generates a record file (100-byte records, a 20-byte key of random
# text at the start), times "LC_ALL=C sort -k1,1" on it, runs the key
# benchmark on the same file and prints the ratios.
#
#   scripts/bench-keys-vs-sort.sh [build-dir]
#   RECORDS=5000000 scripts/bench-keys-vs-sort.sh   # the run past the memory budget
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
records=${RECORDS:-1000000}

case $records in
1000000) tag=1M ;;
5000000) tag=5MSwapped; export MVQUELO_BENCH_KEYS_5M=1 ;;
*) echo "RECORDS must be 1000000 or 5000000" >&2; exit 2 ;;
esac

if [ ! -x "$build/bench/bench_keys" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVQUELO_BUILD_BENCH=ON \
        -DMVQUELO_BUILD_TESTS=OFF
    cmake --build "$build" --target bench_keys
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/keys.dat
"$build/bench/bench_keys" --generate "$file" "$records"
cat "$file" >/dev/null # both read from the page cache

seconds() {
    local TIMEFORMAT=%R
    { time "$@" >/dev/null 2>&1; } 2>&1
}
sort_s=$(seconds env LC_ALL=C sort -k1,1 "$file" -o /dev/null)
sort1_s=$(seconds env LC_ALL=C sort --parallel=1 -k1,1 "$file" -o /dev/null)

csv=$work/bench.csv
MVQUELO_BENCH_KEYS_FILE=$file "$build/bench/bench_keys" --benchmark_filter="$tag" \
    --benchmark_out="$csv" --benchmark_out_format=csv

# real_time in milliseconds of one benchmark
ms() { awk -F, -v name="\"BM_$1$tag" 'index($1, name) == 1 { print $3 }' "$csv"; }
build_ms=$(ms BuildKey)
find_ms=$(ms FindKey)

awk -v s="$sort_s" -v s1="$sort1_s" -v b="$build_ms" -v f="$find_ms" -v n="$records" 'BEGIN {
    printf "records:                         %d\n", n
    printf "sort -k1,1 (default threads):    %.0f ms\n", s * 1000
    printf "sort -k1,1 --parallel=1:         %.0f ms\n", s1 * 1000
    printf "key build:                       %.0f ms\n", b
    printf "key build + searches:            %.0f ms\n", b + f
    printf "sort / key build:                %.2f (parallel=1: %.2f)\n", s * 1000 / b, s1 * 1000 / b
    printf "sort / (key build + searches):   %.2f (parallel=1: %.2f)\n", s * 1000 / (b + f), s1 * 1000 / (b + f)
}'
