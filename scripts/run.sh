#!/usr/bin/env bash
# Starts MVQuelo from its program folder (default ~/MVQuelo/). The user who
# owns the program folder (or anyone, while there is none: then the runner
# installs its own) installs the Debian packages that are
# missing, builds, installs into the program folder when no installation is
# there, brings the programs up to date, runs the setup program MivoPath at
# the first start or when the configuration is lost, damaged or blank
# (confirm it with OK) and starts MVQuelo. Any other user (a member of the
# installation's group) starts the installed MVQuelo as it is, without
# building nor changing anything; when the installation cannot start, the
# script names the user who can mend it. The owner's start finishes a move
# of the installation to another group that a killed install left.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/program-folder.sh"
build="${MVQUELO_BUILD_DIR:-$root/build}"
[ -n "${MVQUELO_HOME:-}" ] || require_home
target="$(absolute_folder "${MVQUELO_HOME:-$HOME/MVQuelo}")"

if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi

# The installation is its program folder's owner's, who installed it and
# alone builds, installs and sets it up; any other user starts it. A
# member may add names in that folder, so a program there is run only when
# it belongs to that owner or to root, is a regular file (no link) with one
# name and nobody else may write it.
installed_program() {
  [ -f "$1" ] && [ ! -L "$1" ] || return 1
  local owner links mode
  read -r owner links mode < <(stat -c '%u %h %a' "$1")
  { [ "$owner" = "$folder_owner" ] || [ "$owner" = 0 ]; } && [ "$links" = 1 ] && (( (8#$mode & 8#022) == 0 ))
}

if [ -d "$target" ] && folder_owner="$(stat -c %u "$target")" && [ "$folder_owner" != "$(id -u)" ]; then
  # a member's start: the installed programs as their owner left them
  owner="$(user_name "$folder_owner")"
  if ! cd "$target" 2>/dev/null; then
    group="$(stat -c %G "$target")"
    echo "MVQuelo v $target nelze spustit: do složky programu nemáte přístup (patří skupině \"$group\"); požádejte správce o přidání do skupiny \"$group\", nebo uživatele $owner, který program nainstaloval, aby instalaci vrátil skupině kanceláře (MVQUELO_GROUP=<skupina> scripts/install.sh $target)." >&2
    exit 1
  fi
  for program in mvquelo mivopath; do
    if ! installed_program "$program"; then
      echo "MVQuelo v $target nelze spustit: program \"$program\" nepatří instalaci (patří jinému uživateli, smí jej měnit i jiní nebo je to odkaz); instalaci musí obnovit uživatel $owner, který program nainstaloval (spuštěním scripts/run.sh); požádejte jej o to." >&2
      exit 1
    fi
  done
  state=0
  ./mivopath --konfigurace || state=$?
  if [ "$state" = 4 ]; then
    # held by another process just now: nothing to mend
    exit 1
  elif [ "$state" != 0 ]; then
    echo "MVQuelo v $target nelze spustit: instalaci musí obnovit uživatel $owner, který program nainstaloval (spuštěním scripts/run.sh); požádejte jej o to." >&2
    exit 1
  fi
  exec ./mvquelo "$@"
fi

require_home
"$root/scripts/build.sh" mvquelo mivopath mvquelo_data
# The programs run below are those placed and found in place in this run,
# by install.sh (which fails otherwise) or by install_programs; nothing
# that stood at their names before is run.
if [ ! -x "${target}mvquelo" ]; then
  "$root/scripts/install.sh" "$target"
elif ! install_programs "$build" "$target" "$(installation_group "$target")"; then
  # newer programs for an existing installation, in its group; its files stay
  echo "MVQuelo v $target nelze spustit: programy nelze aktualizovat (viz výše)." >&2
  exit 1
elif group_move_pending "$target"; then
  # a move to another group that a killed install left is finished first;
  # what it cannot move is named, and MVQuelo starts all the same
  if grant_rights "$target"; then
    say_move_finished "$target"
  else
    say_move_unfinished "$target"
  fi
elif [ "$move_state_failed" = 1 ]; then
  # the setup program could not open the program folder to tell (the
  # warning above): a move left there is not finished either
  say_move_unfinished "$target"
fi

cd "$target"
reopen_program_folder "$target"
# A configuration that is missing, empty, damaged or names no program
# folder cannot start MVQuelo, nor can one that is not the installation's
# (another user's, or one the group may write): the installation is brought
# back (the installer's key again, the operator's files stay) and the setup
# runs once more, replacing it. The setup program judges the files itself,
# as MVQuelo reads them, never by their names here. A configuration that
# another process holds just now (4) is no reason to set anything up: the
# line said so, and the start is tried again later.
state=0
./mivopath --konfigurace || state=$?
if [ "$state" = 4 ]; then
  exit 1
elif [ "$state" != 0 ]; then
  "$root/scripts/install.sh" "$target"
  if ! ./mivopath A || ! ./mivopath --konfigurace; then
    echo "The setup of $target was not finished; MVQuelo cannot start yet." >&2
    exit 1
  fi
fi
exec ./mvquelo "$@"
