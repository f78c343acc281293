#!/usr/bin/env bash
# Builds MVQuelo and MivoPath (installing the packages that are missing),
# prepares a demo installation and starts MVQuelo in it. The first start runs
# the setup program MivoPath, as an installation does: confirm it with OK.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MVQUELO_BUILD_DIR:-$root/build}"
demo="${MVQUELO_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/mvquelo}"

"$root/scripts/build.sh"

demo="${demo%/}/"
mkdir -p "$demo"
for folder in Data Sestavy Pracovni Chyby FORMULAR OBRAZKY; do
  mkdir -p "$demo$folder"
done
# the installation's files are refreshed from the build; the operator's data stays
cp "$build/data/"* "$demo"
cd "$demo"

if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi

if [ ! -s config.txt ]; then
  # what an installer leaves for the setup program: the program folder and the company
  key="${XDG_CONFIG_HOME:-$HOME/.config}/mvquelo/registry/HKEY_LOCAL_MACHINE/Software/Mivo COMPUTERS s.r.o. Hradov/Mivo Quelo/ 5.40"
  mkdir -p "$key"
  printf 'Path=%s\nCompany=%s\n' "$demo" "Pohřební služba Demo" > "$key/.values"
  "$build/mivopath" A
fi

exec "$build/mvquelo" "$@"
