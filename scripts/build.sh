#!/usr/bin/env bash
# Configures and builds the project (Release, with ccache) into build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
