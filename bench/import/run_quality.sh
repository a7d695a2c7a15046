#!/bin/sh
# The importer's quality benchmark: run_quality.sh BUILD_DIR
# Makes the scans (BUILD_DIR/bin/import_scan_maker), quantises each to 256 colours with
# our colours (import_quantise) and with the peers - pngquant, ImageMagick, Pillow's
# median cut and libimagequant, none dithering - and measures each result against its
# source (import_delta_e: mean and 95th percentile of the per-pixel CIEDE2000, and the
# 6-bit grid's floor), and again as tavro's 6-bit colour registers show each result. The
# tables go to standard output and BUILD_DIR/bench-import/quality.md and quality-as-shown.md,
# the colours' throughput on a 12000 x 9000 scan to BUILD_DIR/bench-import/throughput.txt.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run_quality.sh BUILD_DIR}" && pwd)
bin=$build/bin
work=$build/bench-import
mkdir -p "$work"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# Debian's ImageMagick under its own name: a `convert` earlier on the PATH may be another.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=convert

# name kind width height seed
scans="map-landcover map 2000 1500 7
map-topographic topo 2000 1500 8
photograph photo 2000 1500 9
grey-document grey 2000 1500 10
flat-poster poster 2000 1500 11"

table=$work/quality.md
{
    echo "| scan | grid floor | ours mean / p95 | pngquant | ImageMagick | Pillow median cut | Pillow libimagequant |"
    echo "|---|---|---|---|---|---|---|"
} > "$table"
# The same results as tavro shows them: its colour registers take each palette byte
# divided by 4, so a peer's colours lose their two low bits there (ours have none).
shown=$work/quality-as-shown.md
{
    echo "| scan | ours mean / p95 | pngquant | ImageMagick | Pillow median cut | Pillow libimagequant |"
    echo "|---|---|---|---|---|---|"
} > "$shown"
echo "$scans" | while read -r name kind width height seed; do
    src=$work/$name.png
    "$bin/import_scan_maker" "$kind" "$width" "$height" "$seed" "$src"
    "$bin/import_quantise" "$src" "$work/$name.ours.png" 2> "$work/$name.ours.log"
    pngquant --nofs --force --output "$work/$name.pngquant.png" 256 "$src"
    "$magick" "$src" -dither None -colors 256 "$work/$name.magick.png"
    "$python" "$here/pillow_quantise.py" "$src" mediancut "$work/$name.mediancut.png"
    "$python" "$here/pillow_quantise.py" "$src" libimagequant "$work/$name.libimagequant.png"
    floor=$("$bin/import_delta_e" --floor "$src")
    row="| $name | $(echo "$floor" | cut -d' ' -f1)"
    for who in ours pngquant magick mediancut libimagequant; do
        row="$row | $("$bin/import_delta_e" "$src" "$work/$name.$who.png" | awk '{printf "%.3f / %.2f", $1, $2}')"
    done
    echo "$row |" >> "$table"
    row="| $name"
    for who in ours pngquant magick mediancut libimagequant; do
        row="$row | $("$bin/import_delta_e" --as-shown "$src" "$work/$name.$who.png" | awk '{printf "%.3f / %.2f", $1, $2}')"
    done
    echo "$row |" >> "$shown"
done
"$python" "$here/summarise.py" "$table" >> "$table"
"$python" "$here/summarise.py" "$shown" >> "$shown"
cat "$table"
echo
echo "As tavro shows them:"
cat "$shown"

# Throughput and memory of the colours alone on a 12000 x 9000 scan (the land-cover map
# and the photograph repeated, with fresh noise): census, choice and mapping.
throughput=$work/throughput.txt
: > "$throughput"
for name in map-landcover photograph; do
    "$bin/import_throughput" "$work/$name.png" | sed "s/^/$name: /" >> "$throughput"
done
cat "$throughput"
