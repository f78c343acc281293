# shellcheck shell=bash
# Routines of the program folder that scripts/install.sh and scripts/run.sh
# share; sourced by them, not run.

# The user's name for messages, else the number.
user_name() {
  id -nu "$1" 2>/dev/null || echo "$1"
}

# Ends the script with one line when HOME is not set (it says where the
# program folder and the installer key are by default).
require_home() {
  if [ -z "${HOME:-}" ]; then
    echo "Proměnná HOME není nastavena: nastavte ji na domovskou složku uživatele, který skript spouští, a spusťte jej znovu." >&2
    exit 1
  fi
}

# The installation's group, as a number ("+N": never taken for a group's
# name): the group of the program folder when there is one, else the
# runner's primary group. The folder, not a program in it, tells it: the
# install script gives the folder its group before anything else, only the
# folder's owner (or root) may change it, and it stays when a program is
# missing or a member has put a file of another group at a program's name
# (the folder is group-writable).
installation_group() {
  if [ -d "$1" ]; then
    printf '+%s\n' "$(stat -L -c %g "$1")"
  else
    printf '+%s\n' "$(id -g)"
  fi
}

# Names a folder that stands at a program's name, with what to do: a file
# cannot be renamed over a folder, and the program cannot be installed.
folder_in_the_way() {
  local path="${1%/}"
  echo "Program \"$(basename "$path")\" nelze nainstalovat: na jeho místě je složka \"$path\" (vlastník $(user_name "$(stat -c %u "$path")")). Přejmenujte ji (mv -T \"$path\" \"$path.stranou\") a spusťte scripts/run.sh znovu; co v ní je, zůstane." >&2
}

# Puts the programs mvquelo and mivopath of the build folder ($1) into the
# program folder ($2, ending in "/") with mode 0750 and the group ($3). Each
# is copied into a folder of the runner's own made new in the program
# folder (mktemp -d: an unpredictable name, made exclusively, 0700, so
# nobody else can open or link the copy), takes the group and then its
# mode there, and is renamed over the program's name: the name is never
# free, not even for a moment, in a folder where the group may add names.
# Whatever stands at the name is replaced, but a folder, which a rename
# cannot replace: that is named with what to do. False when a program
# could not be put in place (each said why). A private folder left by a
# script that was ended meanwhile is removed on its way out.
install_programs() {
  local build="$1" folder="$2" group="$3" program private failed=0
  program_copy=""
  trap '[ -z "$program_copy" ] || rm -rf -- "$program_copy"' EXIT
  trap '[ -z "$program_copy" ] || rm -rf -- "$program_copy"; exit 1' INT TERM
  for program in mvquelo mivopath; do
    if [ -d "$folder$program" ] && [ ! -L "$folder$program" ]; then
      folder_in_the_way "$folder$program"
      failed=1
      continue
    fi
    if ! private="$(mktemp -d "$folder.$program.XXXXXXXXXX")"; then
      failed=1
      continue
    fi
    program_copy="$private"
    if ! { (umask 077 && cp "$build/$program" "$private/$program") \
             && chgrp "$group" "$private/$program" && chmod 0750 "$private/$program" \
             && mv -T "$private/$program" "$folder$program"; }; then
      # a folder made at the name meanwhile
      if [ -d "$folder$program" ] && [ ! -L "$folder$program" ]; then
        folder_in_the_way "$folder$program"
      fi
      failed=1
    fi
    rm -rf -- "$private"
    program_copy=""
  done
  trap - EXIT INT TERM
  return "$failed"
}
