#!/bin/sh
# Makes the README's pictures of tavro-export anew: the walkthrough on the
# sample map (F4, F5, the editor, F10), then tavro-export on the edited map;
# its legend.png and the mask of the category the walkthrough gave its
# adjusted etalon, 164 202 106.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/samples/map.pcx" "$build/samples/tavro.cfg" "$build/samples/tavro.etl" "$work/"
(cd "$work" && TAVRO_INPUT="$root/scripts/walkthrough.txt" "$build/bin/tavro" map.pcx >/dev/null &&
    "$build/bin/tavro-export" --quiet map.pcx)
water=$(awk -F, '$2 == 164 && $3 == 202 && $4 == 106 { printf "%02d", $1 }' "$work/map-categories/categories.csv")
[ -n "$water" ] || { echo "no category of the adjusted etalon's colour in categories.csv" >&2; exit 1; }
cp "$work/map-categories/legend.png" "$root/docs/export-legend.png"
cp "$work/map-categories/category-$water.png" "$root/docs/export-water-layer.png"
echo "docs/export-legend.png and docs/export-water-layer.png made anew (the layer is category $water)"
