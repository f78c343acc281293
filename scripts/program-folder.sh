# shellcheck shell=bash
# shellcheck disable=SC2034 # what the routines set, the scripts that source them read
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

# The program folder named by the user ($1) as an absolute path ending in
# "/": a relative one is taken from the current folder; "." and ".." are
# taken off as written, a link the user named stays a link.
absolute_folder() {
  local folder="$1"
  case "$folder" in
    /*) ;;
    *) folder="$PWD/$folder" ;;
  esac
  folder="$(realpath -m -s -- "$folder")"
  printf '%s\n' "${folder%/}/"
}

# The record of a move to another group (setup::GroupMoveRecord): followed
# by the former group's number. The setup program alone makes, judges and
# removes it ("mivopath --presun", "mivopath --prava"): a member may add
# names in the program folder, and only a record of the installer's or
# root's counts.
group_move_record=".presun-ze-skupiny."

# Each line of what the setup program said ($1) as a warning; their number
# in lines_said.
warn_lines() {
  local line
  lines_said=0
  while IFS= read -r line; do
    [ -z "$line" ] || { echo "Warning: $line" >&2; lines_said=$((lines_said + 1)); }
  done <<< "$1"
}

# Has the setup program placed in this run make the record in the program
# folder ($1, ending in "/") that its entries move from the group ($2, a
# number), before the folder takes another group: new, never through a
# link, on the disk; the record of that move already there counts. False
# when it is not in place (anything else at its name, a full disk), said
# with what to do: the move must not start.
record_group_move() {
  "$1mivopath" --presun "$1" "$2" </dev/null
}

# Whether the program folder ($1) holds the record of a move not finished,
# as the setup program placed in this run judges it; what stands at a
# record's name but is none is never acted on: each is a warning, counted
# in records_left (the runner's own temporary of an older install is
# removed). When the setup program could not tell (the folder cannot be
# opened), move_state_failed is 1 and what it said is a warning.
group_move_pending() {
  local said state=0
  said="$("$1mivopath" --presun "$1" 2>&1 >/dev/null </dev/null)" || state=$?
  warn_lines "$said"
  records_left=$lines_said
  move_state_failed=0
  case "$state" in
    0 | 3) ;;
    *) move_state_failed=1 ;;
  esac
  [ "$state" = 3 ]
}

# The name of the group of the folder ($1), else its number.
folder_group_name() {
  local gid name
  gid="$(stat -c %g -- "$1")"
  name="$(getent group "$gid" | cut -d: -f1 | head -n 1)" || true
  printf '%s\n' "${name:-$gid}"
}

# Says that the move of the installation ($1) to its folder's group is done.
say_move_finished() {
  echo "Přesun instalace $1 do skupiny \"$(folder_group_name "$1")\" je dokončen."
}

# Says on the error output that the move of the installation ($1) to its
# folder's group is not finished, for the warnings said before.
say_move_unfinished() {
  echo "Přesun instalace $1 do skupiny \"$(folder_group_name "$1")\" není dokončen (viz výše)." >&2
}

# The group's rights by the setup's walk placed in this run ("mivopath
# --prava" of the program folder $1, moving also what has the former group
# $2 when given, and finishing every move recorded): each line it says a
# warning, counted in rights_left. Status 3 while a move is not finished.
grant_rights() {
  local said state=0
  said="$("$1mivopath" --prava "$1" ${2:+"$2"} 2>&1 >/dev/null </dev/null)" || state=$?
  warn_lines "$said"
  rights_left=$lines_said
  return "$state"
}

# Removes the runner's own private folders of the programs ($1, ending in
# "/") that a killed script left: only folders of that name (no link), the
# runner's. The sticky program folder lets nobody else rename them. Another
# user's (root's, of a root install killed) cannot be removed: each is
# named with the command, counted in copies_left.
remove_private_copies() {
  local entry owner
  copies_left=0
  for entry in "$1".mvquelo.?????????? "$1".mivopath.??????????; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    owner="$(stat -c %u -- "$entry")"
    if [ -d "$entry" ] && [ ! -L "$entry" ] && [ "$owner" = "$(id -u)" ]; then
      rm -rf -- "$entry"
    else
      printf 'Warning: Ve složce programu zůstala soukromá kopie programu %q, kterou zanechala přerušená instalace uživatele %s; odstraňte ji jako on nebo root: sudo rm -rf -- %q\n' \
        "$entry" "$(user_name "$owner")" "$entry" >&2
      copies_left=$((copies_left + 1))
    fi
  done
}

# Gives the program folder back its 3770 when an install that was killed
# left it closed to the group (2750); run by its owner inside it, so that
# the mode is changed on the very folder, never on what stands at its name
# ($1) meanwhile, and only when that name is this folder (no link).
reopen_program_folder() {
  local here name
  here="$(stat -c '%d %i %u %a' .)"
  name="$(stat -c '%d %i %u %a' -- "${1%/}")"
  if [ "$here" = "$name" ] && [ "${here#* * }" = "$(id -u) 2750" ]; then
    chmod 3770 .
  fi
}

# Whether install_programs placed the program ($1) in this run and found it
# at its name as it made it.
program_placed() {
  case " $programs_placed " in
    *" $1 "*) return 0 ;;
  esac
  return 1
}

# Puts the programs mvquelo and mivopath of the build folder ($1) into the
# program folder ($2, ending in "/") with mode 0750 and the group ($3). Each
# is copied into a folder of the runner's own made new in the program
# folder (mktemp -d: an unpredictable name, made exclusively, 0700, so
# nobody else can open or link the copy), takes its owner (the runner; the
# program folder's owner when root installs into another user's folder, so
# that the programs stay that installer's), the group and then its mode
# there, and is renamed over the program's name without a question: the
# name is never free, not even for a moment, in a folder where the group
# may add names. Whatever stands at the name is replaced, but a folder,
# which a rename cannot replace: that is named with what to do. The name is
# then looked at again: only the very file placed (same file, owner, group,
# mode, one name) counts as placed (programs_placed, program_placed). False
# when a program could not be put in place (each said why). Private folders
# of the runner's that a killed run left are removed first; one left by a
# script that was ended meanwhile is removed on its way out. Nothing in it
# reads the terminal.
install_programs() {
  local build="$1" folder="$2" group="$3" owner program private copy made path failed=0
  programs_placed=""
  owner="$(id -u)"
  [ "$owner" != 0 ] || owner="$(stat -c %u -- "$folder")"
  remove_private_copies "$folder"
  program_copy=""
  trap '[ -z "$program_copy" ] || rm -rf -- "$program_copy"' EXIT
  trap '[ -z "$program_copy" ] || rm -rf -- "$program_copy"; exit 1' INT TERM
  for program in mvquelo mivopath; do
    path="$folder$program"
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      folder_in_the_way "$path"
      failed=1
      continue
    fi
    if ! private="$(mktemp -d "$folder.$program.XXXXXXXXXX")"; then
      failed=1
      continue
    fi
    program_copy="$private"
    copy="$private/$program"
    if ! { (umask 077 && cp -- "$build/$program" "$copy") \
             && chown -- "+$owner:$group" "$copy" && chmod 0750 "$copy"; }; then
      echo "Program \"$program\" nelze připravit k instalaci (viz výše); nic nebylo spuštěno. Odstraňte příčinu a spusťte scripts/run.sh znovu." >&2
      failed=1
    else
      made="$(stat -c '%d %i %u %g %h %a %F' -- "$copy")"
      if mv -fT -- "$copy" "$path" && [ "$(stat -c '%d %i %u %g %h %a %F' -- "$path")" = "$made" ]; then
        programs_placed="$programs_placed $program"
      elif [ -d "$path" ] && [ ! -L "$path" ]; then
        # a folder made at the name meanwhile
        folder_in_the_way "$path"
        failed=1
      else
        echo "Program \"$program\" nelze nainstalovat: na jeho místě \"$path\" zůstalo něco jiného (vlastník $(user_name "$(stat -c %u -- "$path" 2>/dev/null)")), nic nebylo spuštěno. Odstraňte to (jako jeho vlastník nebo root) a spusťte scripts/run.sh znovu." >&2
        failed=1
      fi
    fi
    rm -rf -- "$private"
    program_copy=""
  done
  trap - EXIT INT TERM
  return "$failed"
} </dev/null
