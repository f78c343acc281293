#!/usr/bin/env bash
# Installs MVQuelo as an installer would: the programs and the installation's
# files (the user file "mivo.sys" among them, its passwords the default one)
# into a program folder (default ~/MVQuelo/), the data, report, work and
# error folders, the installer key for the setup program and the start-menu
# entry "První spuštění" that runs the setup program.
# Usage: scripts/install.sh [program folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
target="${1:-${MVQUELO_HOME:-$HOME/MVQuelo}}"
target="${target%/}/"
company="${MVQUELO_COMPANY:-Pohřební služba}"

# the setup program takes program folders of at most 47 characters
if [ "${#target}" -gt 47 ]; then
  echo "The program folder \"$target\" is longer than 47 characters; choose a shorter one." >&2
  exit 1
fi

[ -x "$build/mvquelo" ] && [ -x "$build/mivopath" ] || "$root/scripts/build.sh" mvquelo mivopath mvquelo_data

mkdir -p "$target"
install -m 0755 "$build/mvquelo" "$build/mivopath" "$target"
# the installation's files; what an operator changed stays as it is
fresh_user_file=no
[ -e "${target}mivo.sys" ] || fresh_user_file=yes
# so do the notice parameters
fresh_parameters=no
[ -e "${target}MVQuelo.ini" ] || fresh_parameters=yes
cp -rn "$build/data/." "$target"
# the passwords are changed by every user of the installation's group
[ "$fresh_user_file" = no ] || chmod 0664 "${target}mivo.sys"
[ "$fresh_parameters" = no ] || chmod 0664 "${target}MVQuelo.ini"
for folder in Data Sestavy Pracovni Chyby FORMULAR OBRAZKY; do
  mkdir -p "$target$folder"
done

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
