#!/usr/bin/env bash
# Makes the installation's data files from their UTF-8 sources: the menu file
# and the maker's settings and the notice parameters "MVQuelo.ini" as
# Windows-1250 text with CR LF line ends, and
# the help-lines record file (85-byte records: a key of 3 characters, the
# text in 80, CR LF). A help line whose key or text is too long stops the
# build; a file is replaced only when it was made whole.
set -euo pipefail
src="$1"
out="$2"
mkdir -p "$out"
for name in mvquelo.mnu vyrobce.ini MVQuelo.ini; do
  iconv -f UTF-8 -t CP1250 "$src/$name" | sed 's/$/\r/' > "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
done
grep -v '^#' "$src/helplines.txt" | grep -v '^[[:space:]]*$' | iconv -f UTF-8 -t CP1250 \
  | LC_ALL=C awk '{
      blank = index($0, " ")
      key = blank ? substr($0, 1, blank - 1) : $0
      text = blank ? substr($0, blank + 1) : ""
      if (length(key) > 3 || length(text) > 80) {
        printf "helplines.txt: key or text too long: %s\n", $0 > "/dev/stderr"
        exit 1
      }
      printf "%-3s%-80s\r\n", key, text
    }' > "$out/MVQuelo.hlw.tmp"
mv "$out/MVQuelo.hlw.tmp" "$out/MVQuelo.hlw"
