#!/usr/bin/env bash
# Starts MVQuelo from its program folder (default ~/MVQuelo/). The user who
# owns the installed programs (or anyone, while there is no installation:
# then the runner installs its own) installs the Debian packages that are
# missing, builds, installs into the program folder when no installation is
# there, brings the programs up to date, runs the setup program MivoPath at
# the first start or when the configuration is lost, damaged or blank
# (confirm it with OK) and starts MVQuelo. Any other user (a member of the
# installation's group) starts the installed MVQuelo as it is, without
# building nor changing anything; when the installation cannot start, the
# script names the user who can mend it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
target="${MVQUELO_HOME:-$HOME/MVQuelo}"
target="${target%/}/"

if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi

if [ -x "${target}mvquelo" ] && [ "$(stat -c %u "${target}mvquelo")" != "$(id -u)" ]; then
  # a member's start: the installed programs as their owner left them
  cd "$target"
  if ! ./mivopath --konfigurace; then
    owner_id="$(stat -c %u ./mvquelo)"
    owner="$(id -nu "$owner_id" 2>/dev/null || echo "$owner_id")"
    echo "MVQuelo v $target nelze spustit: instalaci musí obnovit uživatel $owner, který program nainstaloval (spuštěním scripts/run.sh); požádejte jej o to." >&2
    exit 1
  fi
  exec ./mvquelo "$@"
fi

"$root/scripts/build.sh" mvquelo mivopath mvquelo_data
if [ ! -x "${target}mvquelo" ]; then
  "$root/scripts/install.sh" "$target"
else
  # newer programs for an existing installation; its files stay
  install -m 0750 -g "$(stat -c %G "$target")" "$build/mvquelo" "$build/mivopath" "$target"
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
