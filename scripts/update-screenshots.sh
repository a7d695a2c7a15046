#!/bin/sh
# Makes the README's screenshots anew from the walkthrough on the sample map:
# the main screen with two fragments marked and the colour editor.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/samples/map.pcx" "$build/samples/tavro.cfg" "$build/samples/tavro.etl" "$work/"
(cd "$work" && TAVRO_INPUT="$root/scripts/walkthrough.txt" "$build/bin/tavro" map.pcx >/dev/null)
cp "$work/walkthrough-07-second-fragment.png" "$root/docs/main-screen.png"
cp "$work/walkthrough-10-second-category.png" "$root/docs/colour-editor.png"
echo "docs/main-screen.png and docs/colour-editor.png made anew"
