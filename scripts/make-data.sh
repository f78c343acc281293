#!/usr/bin/env bash
# Makes the installation's data files from their UTF-8 sources: the menu file
# in Windows-1250 and the help-lines record file (85-byte records: a key of
# 3 characters, the text in 80, CR LF).
set -euo pipefail
src="$1"
out="$2"
mkdir -p "$out"
iconv -f UTF-8 -t CP1250 "$src/mvquelo.mnu" | sed 's/$/\r/' > "$out/mvquelo.mnu"
grep -v '^#' "$src/helplines.txt" | grep -v '^[[:space:]]*$' | iconv -f UTF-8 -t CP1250 \
  | LC_ALL=C awk '{ key = substr($0, 1, 3); text = substr($0, 5); printf "%-3.3s%-80.80s\r\n", key, text }' \
  > "$out/MVQuelo.hlw"
