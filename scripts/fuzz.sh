#!/usr/bin/env bash
# Builds the fuzz targets (clang, address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs one of them, or lists them:
#   scripts/fuzz.sh                     build all, list them
#   scripts/fuzz.sh template [seconds]  run fuzz_template (default 600 s) on a
#                                       corpus in build-fuzz/corpus/template,
#                                       seeded with tests/fuzz/inputs/template
# An input that breaks a reader is written to build-fuzz/crashes/<name>/; keep
# it small in tests/fuzz/inputs/<name>/ so the normal tests replay it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
"$root/scripts/install-deps.sh"
if ! command -v clang++ >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends clang
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMVQUELO_FUZZ=ON >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$build" --parallel "${MVQUELO_JOBS:-$(nproc)}" --target fuzz_all
  ls "$build"/tests/fuzz/fuzz_* | xargs -n1 basename
  exit 0
fi
name="$1"
seconds="${2:-600}"
cmake --build "$build" --parallel "${MVQUELO_JOBS:-$(nproc)}" --target "fuzz_$name"
corpus="$build/corpus/$name"
crashes="$build/crashes/$name"
mkdir -p "$corpus" "$crashes"
seeds=()
[ -d "$root/tests/fuzz/inputs/$name" ] && seeds=("$root/tests/fuzz/inputs/$name")
# leaks of the long-lived application objects are not faults of a reader
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen
exec "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}"
