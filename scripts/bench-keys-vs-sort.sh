#!/usr/bin/env bash
# Keys against the floor and the peers, in one run: building a key against
# reading + extracting + std::sort of the same entries, SQLite's CREATE INDEX
# and sort(1) of the key column; lookups (existing and missing keys apart)
# against std::lower_bound and SQLite in one transaction; appends into a key
# with swapped segments against the same appends without swapping. Random
# keys and keys that look like names (many equal prefixes) side by side.
# Every figure is the median of several fresh runs.
#
#   scripts/bench-keys-vs-sort.sh [build-dir]
#   RECORDS=5000000 scripts/bench-keys-vs-sort.sh   # the run past the memory budget (swapping)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
records=${RECORDS:-1000000}
runs=5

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
export MVQUELO_BENCH_KEYS_DIR=$work

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() {
    local TIMEFORMAT=%R
    { time "$@" >/dev/null 2>&1; } 2>&1
}

# sort(1) of the key column only (20 bytes a line), as the key holds it
declare -A sort_ms sort1_ms
for kind in random names; do
    file=$work/keys-$records-$kind.dat
    "$build/bench/bench_keys" --generate "$file" "$records" "$kind"
    cut -c1-20 "$file" >"$work/column-$kind.txt"
    for _ in $(seq $runs); do seconds env LC_ALL=C sort "$work/column-$kind.txt" -o /dev/null; done \
        | median >"$work/s" && sort_ms[$kind]=$(awk '{ print $1 * 1000 }' "$work/s")
    for _ in $(seq $runs); do seconds env LC_ALL=C sort --parallel=1 "$work/column-$kind.txt" -o /dev/null; done \
        | median >"$work/s" && sort1_ms[$kind]=$(awk '{ print $1 * 1000 }' "$work/s")
done

filter="$tag"
[ "$tag" = 1M ] && filter="$tag|Append"
csv=$work/bench.csv
"$build/bench/bench_keys" --benchmark_filter="$filter" --benchmark_out="$csv" --benchmark_out_format=csv >&2

# median real time in milliseconds of one benchmark
ms() { awk -F, -v name="\"BM_$1/" 'index($1, name) == 1 && $1 ~ /_median"$/ { print $3 }' "$csv"; }

# the builds again, each run in a fresh process: the entries' memory then
# comes new from the system, as at a program's first build, for the floor too
for _ in $(seq $runs); do
    for what in BuildKey BuildFloor SqliteIndex; do
        for kind in Random Names; do
            MVQUELO_BENCH_KEYS_REPETITIONS=1 "$build/bench/bench_keys" \
                --benchmark_filter="^BM_$what$tag$kind/" --benchmark_format=csv 2>/dev/null |
                awk -F, '$1 ~ /^"BM_/ { print $1, $3 }' >>"$work/fresh"
        done
    done
done
fresh_ms() { awk -v name="\"BM_$1/" 'index($1, name) == 1 { print $2 }' "$work/fresh" | median; }

echo
echo "records: $records (medians of $runs fresh runs; ratios are to the floor)"
for kind in Random Names; do
    k=$(echo "$kind" | tr 'A-Z' 'a-z')
    awk -v kind="$kind" -v b="$(ms "BuildKey$tag$kind")" -v f="$(ms "BuildFloor$tag$kind")" \
        -v q="$(ms "SqliteIndex$tag$kind")" -v s="${sort_ms[$k]}" -v s1="${sort1_ms[$k]}" \
        -v fb="$(fresh_ms "BuildKey$tag$kind")" -v ff="$(fresh_ms "BuildFloor$tag$kind")" \
        -v fq="$(fresh_ms "SqliteIndex$tag$kind")" 'BEGIN {
        printf "\n%s keys\n", kind
        printf "  build, fresh processes  key %6.0f ms  x%.2f | floor (read + extract + std::sort) %6.0f ms | SQLite CREATE INDEX %6.0f ms  x%.2f\n", fb, fb / ff, ff, fq, fq / ff
        printf "  build, one process      key %6.0f ms  x%.2f | floor %6.0f ms (its memory reused from the run before) | SQLite %6.0f ms  x%.2f\n", b, b / f, f, q, q / f
        printf "  sort of the key column %6.0f ms (one thread %6.0f ms)\n", s, s1
    }'
    for missing in "" Missing; do
        awk -v what="$( [ -n "$missing" ] && echo missing || echo existing )" -v k="$(ms "FindKey$missing$tag$kind")" \
            -v f="$(ms "FindFloor$missing$tag$kind")" -v fs="$(ms "FindFloorFstat$missing$tag$kind")" \
            -v q="$(ms "SqliteFind$missing$tag$kind")" -v t="$(ms "SqliteTunedFind$missing$tag$kind")" 'BEGIN {
            n = 100000
            printf "  search %-8s key %8.3f us | floor std::lower_bound + one fstat (what a search of the key must do) %8.3f us: key x%.2f | std::lower_bound alone %8.3f us: key x%.2f\n", what, k * 1000 / n, fs * 1000 / n, k / fs, f * 1000 / n, k / f
            printf "  %-15s SQLite (one transaction) defaults %8.3f us, key/SQLite %.2f | mmap_size + warm cache %8.3f us, key/SQLite %.2f (%s)\n", "", q * 1000 / n, k / q, t * 1000 / n, k / t, (k < t ? "the key is faster" : "SQLite is faster")
        }'
    done
done
if [ "$tag" = 1M ]; then
    awk -v s="$(ms AppendKeysSwapped)" -v m="$(ms AppendKeysInMemory)" 'BEGIN {
        printf "\n1,000 appends at the end of a 100,000-record key taken by a refresh: swapped %.1f ms, in memory %.1f ms (x%.2f)\n", s, m, s / m
    }'
fi
