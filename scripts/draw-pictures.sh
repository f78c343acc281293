#!/usr/bin/env bash
# Draws the pictures an installation ships (the menu window's background and
# logo, the program icon) into data/ with ImageMagick. Run by hand when a
# picture is to change; the pictures themselves are kept in the repository
# and the build only copies them.
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/data}"

# A calm dark blue-grey, lighter behind the logo in the upper left.
convert -size 1600x1000 gradient:'#33465e'-'#121925' \
  \( -size 2200x2200 radial-gradient:'#ffffff'-'#000000' -crop 1600x1000+600+800 +repage -evaluate multiply 0.16 \) \
  -compose screen -composite -depth 8 -strip "$out/mivoback.png"

# Twice the size the window shows it at (207 x 82), on a transparent ground.
convert -size 414x164 xc:none \
  -font Liberation-Serif-Italic -pointsize 52 -fill '#c9d3df' -annotate +22+84 'Mivo' \
  -font Liberation-Serif-Bold -pointsize 64 -fill '#f4f6f9' -annotate +150+86 'QUELO' \
  -stroke '#a9b6c6' -strokewidth 2 -draw 'line 24,104 392,104' -stroke none \
  -font DejaVu-Sans -pointsize 20 -fill '#c9d3df' -annotate +24+138 'tvorba a tisk úmrtních oznámení' \
  -depth 8 -strip "$out/mivologo.png"

convert \( -size 256x256 gradient:'#3d536f'-'#151d2a' \) \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 40,40' \) \
  -compose dstin -composite -compose over \
  -fill none -stroke '#a9b6c6' -strokewidth 4 -draw 'roundrectangle 22,22 233,233 30,30' -stroke none \
  -font Liberation-Serif-Bold -pointsize 190 -fill '#f4f6f9' -gravity center -annotate +0+6 'Q' \
  -depth 8 -strip "$out/mvquelo.png"
convert "$out/mvquelo.png" -define icon:auto-resize=256,64,48,32,16 "$out/mvquelo.ico"
