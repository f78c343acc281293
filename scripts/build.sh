#!/usr/bin/env bash
# Installs the packages that are missing, then configures and builds the
# project (Release, with ccache) into build/: everything, or the given targets.
# MVQUELO_JOBS limits the parallel compile jobs (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --parallel "${MVQUELO_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$build" --parallel "${MVQUELO_JOBS:-$(nproc)}"
fi
