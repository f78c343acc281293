#!/usr/bin/env bash
# Starts MVQuelo: installs the Debian packages that are missing, builds,
# installs into the program folder (default ~/MVQuelo/) when no installation
# is there, runs the setup program MivoPath at the first start (confirm it
# with OK) and starts MVQuelo from its program folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
target="${MVQUELO_HOME:-$HOME/MVQuelo}"
target="${target%/}/"

"$root/scripts/build.sh" mvquelo mivopath mvquelo_data
if [ ! -x "${target}mvquelo" ]; then
  "$root/scripts/install.sh" "$target"
else
  # newer programs for an existing installation; its files stay
  install -m 0755 "$build/mvquelo" "$build/mivopath" "$target"
fi

if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
cd "$target"
if [ ! -s config.txt ]; then
  ./mivopath A
fi
exec ./mvquelo "$@"
