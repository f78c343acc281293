#!/usr/bin/env bash
# MVQuelo's start against a trivial Qt program with a menu bar, side by side
# on a virtual display: milliseconds from starting each program to its main
# window being mapped, to its first menu being open, and to the moment the
# operator sees it ready: the main window fully painted (its background
# picture too) with the first menu open, timed by bench_startup_poll from
# the display's map and damage events. For that last figure the anchor reads
# and paints the installation's own background picture. Medians of several
# runs, taken in turns. MVQuelo opens its first menu once its window is active, so
# the installation must be set up (MivoPath has run); the anchor opens its
# menu at the same moment, and is timed a second time opening it before its
# first frame is painted (the display draws a full-screen window's first
# frame in some 50 ms, and a popup opened after that waits for it).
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
    # -noreset: a display that resets when its last client leaves drops the
    # connection of a poller that opens it at that moment
    Xvfb "$display" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
    started_xvfb=$!
    trap 'kill "$started_xvfb"' EXIT
    for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=$display QT_QPA_PLATFORM=xcb

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
poll="$build/bench/bench_startup_poll"
cd "$folder"
ratio() { awk -v p="$1" -v a="$2" 'BEGIN { printf "%.2f", p / a }'; }
report() { # what; the runs of MVQuelo, of the anchor and of the anchor opening its menu at once
    local what=$1 p a o
    p=$(printf '%s\n' "${program[@]}" | median)
    a=$(printf '%s\n' "${anchor[@]}" | median)
    o=$(printf '%s\n' "${atonce[@]}" | median)
    echo "to the $what: MVQuelo $p ms, trivial Qt program $a ms, x$(ratio "$p" "$a")"
    echo "  MVQuelo runs: ${program[*]}"
    echo "  anchor runs:  ${anchor[*]}"
    if [ "$what" = "first menu open" ] && [ ${#atonce[@]} -gt 0 ]; then
        echo "  anchor opening its menu before its first frame: $o ms, x$(ratio "$p" "$o")"
        echo "  its runs:     ${atonce[*]}"
    fi
}
# The anchor opens its first menu when its window becomes active, as MVQuelo
# does; the same anchor opening its menu at once is timed beside it.
background=$(find "$folder" -maxdepth 1 -iname mivoback.png | head -n 1)
for mode in window menu ready; do
    program=() anchor=() atonce=()
    for _ in $(seq "$runs"); do
        program+=("$("$poll" $mode 10000 ./mvquelo)")
        if [ $mode = ready ]; then
            anchor+=("$("$poll" $mode 10000 "$build/bench/bench_startup_anchor" --background "$background")")
        else
            anchor+=("$("$poll" $mode 10000 "$build/bench/bench_startup_anchor")")
        fi
        [ $mode = menu ] && atonce+=("$("$poll" $mode 10000 "$build/bench/bench_startup_anchor" --at-once)")
    done
    case $mode in
    window) report "main window mapped" ;;
    menu) report "first menu open" ;;
    ready) report "main window fully painted with its first menu open (aim: x1.3 or less)" ;;
    esac
done
echo "load: $(cat /proc/loadavg)"
