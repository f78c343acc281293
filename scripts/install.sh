#!/usr/bin/env bash
# Installs MVQuelo as an installer would: the programs and the installation's
# files (the user file "mivo.sys" among them, its passwords the default one)
# into a program folder (default ~/MVQuelo/), the data, report, work and
# error folders, the installer key for the setup program and the start-menu
# entry "První spuštění" that runs the setup program.
#
# The installation belongs to its group ($MVQUELO_GROUP, else the installing
# user's primary group) and is closed to others. Members of the group may
# change every file of the installation and add files, but may not replace,
# change or delete the programs: the program folder is group-writable with
# the sticky bit (3770), so an entry there can be removed or renamed only by
# its owner, and the programs are 0750; files are 0660, folders 2770. Files
# that name programs to run (the menu files "*.mnu" and "vyrobce.ini") and
# the configuration that names the installation's folders ("config.txt" and
# "configp.txt", once the setup program made them) are 0640: the group reads
# them but cannot change what the programs start nor where they work.
# Usage: scripts/install.sh [program folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
target="${1:-${MVQUELO_HOME:-$HOME/MVQuelo}}"
target="${target%/}/"
company="${MVQUELO_COMPANY:-Pohřební služba}"
group="${MVQUELO_GROUP:-$(id -gn)}"

# the setup program takes program folders of at most 47 characters
if [ "${#target}" -gt 47 ]; then
  echo "The program folder \"$target\" is longer than 47 characters; choose a shorter one." >&2
  exit 1
fi

[ -x "$build/mvquelo" ] && [ -x "$build/mivopath" ] || "$root/scripts/build.sh" mvquelo mivopath mvquelo_data

mkdir -p "$target"
install -m 0750 -g "$group" "$build/mvquelo" "$build/mivopath" "$target"
# the installation's files; what an operator changed stays as it is
fresh_user_file=no
[ -e "${target}mivo.sys" ] || fresh_user_file=yes
# so do the notice parameters
fresh_parameters=no
[ -e "${target}MVQuelo.ini" ] || fresh_parameters=yes
cp -rn "$build/data/." "$target"
# the passwords and the parameters are changed by every user of the group
[ "$fresh_user_file" = no ] || chmod 0660 "${target}mivo.sys"
[ "$fresh_parameters" = no ] || chmod 0660 "${target}MVQuelo.ini"
for folder in Data Sestavy Pracovni Chyby FORMULAR OBRAZKY; do
  mkdir -p "$target$folder"
done

# the group's rights (entries of other owners are left to them)
find "$target" -user "$(id -u)" ! -type l -exec chgrp "$group" {} +
find "$target" -mindepth 1 -user "$(id -u)" -type d -exec chmod 2770 {} +
find "$target" -mindepth 1 -user "$(id -u)" -type f -exec chmod u+rw,g+rw,o-rwx {} +
chmod 0750 "${target}mvquelo" "${target}mivopath"
# files that name programs to run or the installation's folders belong with
# the programs: the menu files, the maker's addresses and the configuration
# are the installer's, read by the group only
while IFS= read -r -d '' file; do
  if [ -O "$file" ] && [ ! -L "$file" ]; then
    chmod 0640 "$file"
  else
    echo "Warning: \"$file\" names programs to run or the installation's folders but belongs to another user; replace it with a file of your own." >&2
  fi
done < <(find "$target" -maxdepth 1 \( -iname '*.mnu' -o -iname 'vyrobce.ini' -o -iname 'config.txt' -o -iname 'configp.txt' \) -print0)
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
echo "Installed into $target"
