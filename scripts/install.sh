#!/usr/bin/env bash
# Installs MVQuelo as an installer would: the programs and the installation's
# files (the user file "mivo.sys" among them, its passwords the default one)
# into a program folder (default ~/MVQuelo/), the data, report, work and
# error folders, the installer key for the setup program and the start-menu
# entry "První spuštění" that runs the setup program.
#
# The installation belongs to its group: $MVQUELO_GROUP, else the group of
# the program folder when there is one (an installation installed again
# keeps its group, whoever installs it), else the installing user's primary
# group. It is closed to others. Members of the group may
# change every file of the installation and add files, but may not replace,
# change or delete the programs: the program folder is group-writable with
# the sticky bit (3770), so an entry there can be removed or renamed only by
# its owner, and the programs are 0750; files are 0660, folders 2770. Files
# that name programs to run (the menu files "*.mnu" and "vyrobce.ini") and
# the configuration that names the installation's folders ("config.txt" and
# "configp.txt", once the setup program made them) are 0640: the group reads
# them but cannot change what the programs start nor where they work. The
# programs are renamed into place over their names (never removed first,
# where a member could take the name meanwhile, and never asking); a folder
# at a program's name, or anything else found there afterwards, is named
# with what to do, nothing of it is run, and the script ends with a failure
# once the rest is installed. Naming another group moves every entry of the
# former group that the installer may change (root: every one) by the
# setup program's walk; the setup program placed first records the former
# group in the program folder, and the move starts only once the record is
# in place (anything else at its name, or a full disk, stops it before
# anything changes group, said with what to do), so that a run killed
# meanwhile is finished by the next install or by the installer's start
# (scripts/run.sh); what is left in it is named with how root moves it, and
# a move finished is said so; root installing into another user's program folder
# leaves the programs and what it makes that user's. A relative program
# folder is taken from the current folder.
# Usage: scripts/install.sh [program folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/program-folder.sh"
require_home
build="${MVQUELO_BUILD_DIR:-$root/build}"
target="$(absolute_folder "${1:-${MVQUELO_HOME:-$HOME/MVQuelo}}")"
company="${MVQUELO_COMPANY:-Pohřební služba}"
former=""
[ ! -d "$target" ] || former="$(installation_group "$target")"
group="${MVQUELO_GROUP:-$(installation_group "$target")}"

# the setup program takes program folders of at most 47 characters
if [ "${#target}" -gt 47 ]; then
  echo "The program folder \"$target\" is longer than 47 characters; choose a shorter one." >&2
  exit 1
fi

[ -x "$build/mvquelo" ] && [ -x "$build/mivopath" ] || "$root/scripts/build.sh" mvquelo mivopath mvquelo_data

# What this script makes takes its mode and group as it is made, and nothing
# the installation already holds is changed by its name: the group may
# rename and link in its folders. The folders the installation already has
# are opened to the group by the setup program's own walk, which goes on
# descriptors, never leaves the installation and leaves a file with more
# than one link as it is; what it cannot read it names and skips.
umask 007
warnings=0
warn() { echo "Warning: $*" >&2; warnings=$((warnings + 1)); }
mkdir -p "$target"
new_group="$(getent group "${group#+}" | cut -d: -f3 | head -n 1)" || true
case "${group#+}" in
  '' | *[!0-9]*) ;;
  *) [ -n "$new_group" ] || new_group="${group#+}" ;;
esac
# the group the installation moves from, when it moves to another
moving=""
if [ -n "$former" ] && [ -n "$new_group" ] && [ "${former#+}" != "$new_group" ]; then
  moving="${former#+}"
fi
programs=1
step_failed=0
move_state_failed=0
pending=0
records_left=0
recorded=""
if [ -n "$moving" ]; then
  # the move starts only once its record is in place, so that it is finished
  # however this run ends: the setup program placed here makes it. The
  # programs come first, in the group the folder has, and move with the rest.
  install_programs "$build" "$target" "$former" || programs=0
  warnings=$((warnings + copies_left))
  if ! program_placed mivopath; then
    echo "Přesun instalace $target do skupiny \"${group#+}\" nezačal a nic se nezměnilo: program \"${target}mivopath\" nebyl nainstalován (viz výše). Odstraňte příčinu a spusťte instalaci znovu." >&2
    exit 1
  fi
  record="$target$group_move_record$moving"
  [ -e "$record" ] || [ -L "$record" ] || recorded="$record"
  record_group_move "$target" "$moving" || exit 1
  # a move an earlier run began is finished with this one
  if group_move_pending "$target"; then
    pending=1
  fi
  [ "$move_state_failed" = 0 ] || step_failed=1
fi
# nobody but the installer adds to the program folder while it is filled;
# what is made in it takes the group (set-group-ID)
if ! chgrp -- "$group" "$target"; then
  # the record this run made of a move that never began
  [ -z "$recorded" ] || rm -f -- "$recorded"
  if [ -n "$moving" ]; then
    done_here="instalace se nepřesunula, nainstalovaly se jen její programy"
  else
    done_here="nic nebylo nainstalováno"
  fi
  echo "Složce programu \"$target\" nelze dát skupinu \"${group#+}\" (viz výše); $done_here. Spusťte instalaci jako vlastník složky ($(user_name "$(stat -c %u -- "$target")")), je-li členem skupiny, nebo jako root." >&2
  exit 1
fi
chmod 2750 "$target"
# the group the installation had, when it moves to another: the setup's
# walk moves what has it
moved=""
[ -z "$former" ] || [ "$former" = "+$(stat -c %g -- "$target")" ] || moved="${former#+}"
if [ -z "$moving" ]; then
  install_programs "$build" "$target" "$group" || programs=0
  warnings=$((warnings + copies_left))
  # a move an earlier run began is finished below
  if program_placed mivopath && group_move_pending "$target"; then
    pending=1
  fi
  [ "$move_state_failed" = 0 ] || step_failed=1
fi
warnings=$((warnings + records_left))

# the installation's files and folders, each with its mode, in a private
# copy first: copied from it, a new file is made with that mode (the
# creation mask 007 keeps it) and never changed afterwards; what an
# operator has (the user file "mivo.sys", the notice parameters, anything
# else) stays as it is
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp -r "$build/data/." "$stage/"
for folder in Data Sestavy Pracovni Chyby FORMULAR OBRAZKY FONTS; do
  mkdir -p "$stage/$folder"
done
find "$stage" -mindepth 1 -type d -exec chmod 2770 {} +
find "$stage" -type f -exec chmod 0660 {} +
# files that name programs to run belong with the programs: the installer's,
# read by the group only
find "$stage" -maxdepth 1 -type f \( -iname '*.mnu' -o -iname 'vyrobce.ini' \) -exec chmod 0640 {} +
# what root makes in another user's program folder is that owner's, as the
# programs are: the owner copies it
as_owner=()
owner="$(stat -c %u -- "$target")"
if [ "$(id -u)" = 0 ] && [ "$owner" != 0 ]; then
  chown -R -- "+$owner" "$stage"
  as_owner=(setpriv --reuid="$owner" --regid="$(stat -c %g -- "$target")" --clear-groups --)
fi
"${as_owner[@]}" cp -rn "$stage/." "$target" || warn "some of the installation's files could not be copied into $target (see above)."

# the group's rights to the folders the installation holds; a file that
# names programs to run or the installation's folders ("*.mnu",
# "vyrobce.ini", "config.txt", "configp.txt") that a member could have
# written is never closed afterwards, only named: each line a warning
# the walk is the setup program placed in this run, never what stood there
unfinished=0
if program_placed mivopath; then
  state=0
  grant_rights "$target" "$moved" || state=$?
  warnings=$((warnings + rights_left))
  if [ "$state" = 3 ]; then
    unfinished=1
  elif [ "$state" != 0 ]; then
    step_failed=1
  elif [ "$step_failed" = 0 ] && { [ -n "$moved" ] || [ "$pending" = 1 ]; }; then
    say_move_finished "$target"
  fi
else
  echo "Práva skupiny se nenastavila a nedokončil se ani přesun do jiné skupiny, začala-li jej dřívější instalace: program \"${target}mivopath\" nebyl nainstalován (viz výše) a nic z něj nebylo spuštěno. Odstraňte příčinu a spusťte instalaci znovu." >&2
fi
chmod 3770 "$target"

# the installer key that the setup program reads and then deletes
escape() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/=/\\=/g'; }
key="${XDG_CONFIG_HOME:-$HOME/.config}/mvquelo/registry/HKEY_LOCAL_MACHINE/Software/Mivo COMPUTERS s.r.o. Hradov/Mivo Quelo/ 5.40"
mkdir -p "$key"
{
  printf 'Path=%s\n' "$(escape "$target")"
  printf 'Company=%s\n' "$(escape "$company")"
  printf 'Name=%s\n' "$(escape "$(getent passwd "$(id -un)" | cut -d: -f5 | cut -d, -f1)")"
} > "$key/.values"

# the start-menu entry through which the installation is finished
menu="${XDG_DATA_HOME:-$HOME/.local/share}/applications/Mivo QUELO"
mkdir -p "$menu"
cat > "$menu/První spuštění.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=První spuštění
Comment=Nastavení systému Mivo QUELO před prvním spuštěním
Exec="${target}mivopath" A
Path=${target}
Terminal=false
ENTRY
chmod +x "$menu/První spuštění.desktop"
if [ "$programs" = 0 ]; then
  echo "The programs could not be installed into $target (see above); its files were installed." >&2
  exit 1
elif [ "$step_failed" = 1 ]; then
  echo "The installation in $target is not finished: the setup program could not set up the group's rights or finish a move to another group (see above). Remove the cause and run the installation again." >&2
  exit 1
elif [ "$unfinished" = 1 ]; then
  echo "Installed into $target, but its move to group ${group#+} is not finished: entries are left in the former group (see the warnings above)."
elif [ "$warnings" -gt 0 ]; then
  echo "Installed into $target; $warnings entries were left as they were (see the warnings above)."
else
  echo "Installed into $target"
fi
