#!/usr/bin/env bash
# Starts MVQuelo: installs the Debian packages that are missing, builds,
# installs into the program folder (default ~/MVQuelo/) when no installation
# is there, runs the setup program MivoPath at the first start or when the
# configuration is lost or blank (confirm it with OK) and starts MVQuelo
# from its program folder.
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
  install -m 0750 -g "$(stat -c %G "$target")" "$build/mvquelo" "$build/mivopath" "$target"
fi

if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
cd "$target"
# A configuration that is missing, empty, damaged or names no program
# folder cannot start MVQuelo, nor can one that is not the installation's
# (another user's, or one the group may write): the installation is brought
# back (the installer's key again, the operator's files stay) and the setup
# runs once more, replacing it. The setup program judges the files itself,
# as MVQuelo reads them, never by their names here.
if ! ./mivopath --konfigurace; then
  "$root/scripts/install.sh" "$target"
  if ! ./mivopath A || ! ./mivopath --konfigurace; then
    echo "The setup of $target was not finished; MVQuelo cannot start yet." >&2
    exit 1
  fi
fi
exec ./mvquelo "$@"
