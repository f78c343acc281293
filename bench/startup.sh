#!/usr/bin/env bash
# MVQuelo's start against a trivial Qt program with a menu bar, side by side
# on a virtual display: milliseconds from starting each program to its main
# window being mapped and to its first menu being open, timed by
# bench_startup_poll from the display's map events. Medians of several runs,
# taken in turns. MVQuelo opens its first menu once its window is active, so
# the installation must be set up (MivoPath has run).
#
#   bench/startup.sh <program folder of an installation> [build-dir] [display]
#   RUNS=9 bench/startup.sh ~/MVQuelo/
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?"the program folder of an installation (scripts/install.sh)"}
build=$(cd "${2:-$here/build}" && pwd)
display=${3:-:99}
runs=${RUNS:-7}

cmake --build "$build" --target bench_startup_poll bench_startup_anchor mvquelo >/dev/null
install -m 0755 "$build/mvquelo" "$folder"

started_xvfb=
if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    started_xvfb=$!
    trap 'kill "$started_xvfb"' EXIT
    for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=$display QT_QPA_PLATFORM=xcb

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
poll="$build/bench/bench_startup_poll"
cd "$folder"
report() { # what, then the runs of MVQuelo and of the anchor
    local what=$1 p a
    shift
    p=$(printf '%s\n' "${program[@]}" | median)
    a=$(printf '%s\n' "${anchor[@]}" | median)
    echo "to the $what: MVQuelo $p ms, trivial Qt program $a ms, x$(awk -v p="$p" -v a="$a" 'BEGIN { printf "%.2f", p / a }')"
    echo "  MVQuelo runs: ${program[*]}"
    echo "  anchor runs:  ${anchor[*]}"
}
for mode in window menu; do
    program=() anchor=()
    for _ in $(seq "$runs"); do
        program+=("$("$poll" $mode 10000 ./mvquelo)")
        anchor+=("$("$poll" $mode 10000 "$build/bench/bench_startup_anchor")")
    done
    [ $mode = window ] && report "main window mapped" || report "first menu open"
done
