#!/bin/sh
# Makes the README's pictures of a printed map anew: a small sheet of 10
# classes screened at 75 lines an inch, made by the map benchmark's
# generator; tavro-import --descreen; F4 on its legend and F5 in tavro itself,
# driven headless by an input script; tavro-export with and without --clean.
#   docs/printed-map-descreen.png  the scan | the imported PCX, a crop
#   docs/printed-map-layer.png     the water's layer before | after --clean
# The water's layer is the category that covers most of the water the
# generator printed. Every step is deterministic, so the same build gives the
# same pictures.
#   scripts/update-map-pictures.sh [BUILD_DIR]     (build/ by default)
# The generator needs numpy, SciPy and Pillow (scripts/install-deps.sh --bench).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
python=${PYTHON:-/usr/bin/python3}   # Debian's, which has numpy and Pillow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$root/bench/map-classes/make_map.py" "$work/sheet" --size 800x600 --ruling 75 --classes 10 \
    --seed 1 >/dev/null
"$build/bin/tavro-import" --quiet --descreen "$work/sheet.png" "$work/map.pcx"

# F4 on the legend at zoom 1: tavro opens with the view's corner on the
# legend's; the band is drawn on the view's edge (mouse x is twice the screen
# column). The text lines give the program time to act on a key before the
# next one arrives. Mode P: F5 runs tavro.exe but opens no colour editor.
legend=$("$python" -c 'import json, sys; l = json.load(open(sys.argv[1]))["legend"]; print(l["x"], l["y"])' \
    "$work/sheet.json")
settle='text pause.txt
text pause.txt
text pause.txt
text pause.txt
text pause.txt
text pause.txt'
cat >"$work/input.txt" <<EOF
key Enter
click 5 5
mouse 0 0 1
mouse 398 149 1
mouse 398 149 0
key F4
$settle
key F5
$settle
key Esc
key Enter
EOF
# shellcheck disable=SC2086 # the legend's x and y are two arguments
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY TAVRO_INPUT=input.txt TAVRO_VIDEO=headless \
    "$build/bin/tavro" map.pcx $legend 1 P >/dev/null)
[ -s "$work/tavro.pr1" ] || { echo "tavro wrote no tavro.pr1" >&2; exit 1; }
(cd "$work" && "$build/bin/tavro-export" --quiet --out plain map.pcx &&
    "$build/bin/tavro-export" --quiet --clean --out clean map.pcx)

"$python" - "$work" "$root/docs" <<'EOF'
import json
import os
import sys

import numpy as np
from PIL import Image

work, docs = sys.argv[1:]
names = json.load(open(os.path.join(work, "sheet.json")))["names"]
truth = np.asarray(Image.open(os.path.join(work, "sheet-truth.png")))
classes = np.asarray(Image.open(os.path.join(work, "plain", "classes.png")))
water = np.bincount(classes[truth == names.index("water")]).argmax() + 1

# The crops hold a lake with an island and the river across it, with town,
# field and lettering around; the layer's crop is wider, for the specks the
# town and the lettering leave in the water's layer.
scan_box = (140, 160, 380, 330)
layer_box = (120, 150, 480, 390)
gap = 8
grey = (160, 160, 160)


def side_by_side(left, right, mode, fill):
    """The two crops with a grey frame around each and a grey gap between."""
    w, h = left.size
    out = Image.new(mode, (2 * w + gap + 2, h + 2), fill)
    out.paste(left, (1, 1))
    out.paste(right, (w + gap + 1, 1))
    return out


scan = Image.open(os.path.join(work, "sheet.png")).convert("RGB").crop(scan_box)
imported = Image.open(os.path.join(work, "map.pcx")).convert("RGB").crop(scan_box)
# The scan's noise does not compress: the pair goes into a palette of 256
# colours (the PCX side has fewer than that already), no dithering.
pair = side_by_side(scan, imported, "RGB", grey)
pair.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(
    os.path.join(docs, "printed-map-descreen.png"), optimize=True)


def mask(folder):
    return Image.open(os.path.join(work, folder, f"category-{water:02d}.png")).convert("L").crop(layer_box)


side_by_side(mask("plain"), mask("clean"), "L", grey[0]).save(os.path.join(docs, "printed-map-layer.png"), optimize=True)
print(f"docs/printed-map-descreen.png and docs/printed-map-layer.png made anew (the layer is category {water:02d})")
EOF
