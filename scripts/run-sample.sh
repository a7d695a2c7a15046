#!/bin/sh
# Prepares a working folder in the build tree and opens tavro there in a
# window: a copy of the sample map (or of IMAGE), with a tavro.cfg and a
# tavro.etl made for the sample. The repository and the generated sample stay
# as they are; INPLACE=1 works on IMAGE itself.
# Without a display it runs the scripted walkthrough headless and names the
# files it wrote.
set -eu
walkthrough="$(cd "$(dirname "$0")" && pwd)/walkthrough.txt"
build=${1:-build}
work="$build/work"
mkdir -p "$work"
cp "$build/samples/tavro.cfg" "$build/samples/tavro.etl" "$work/"

if [ -n "${IMAGE:-}" ]; then
    [ -f "$IMAGE" ] || { echo "tavro: no image $IMAGE" >&2; exit 1; }
    if [ "${INPLACE:-0}" = 1 ]; then
        image=$(cd "$(dirname "$IMAGE")" && pwd)/$(basename "$IMAGE")
    else
        cp "$IMAGE" "$work/image.pcx"
        image=image.pcx
    fi
else
    cp "$build/samples/map.pcx" "$work/map.pcx"
    image=map.pcx
fi

cd "$work"
program="../bin/tavro"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "tavro: working in $work on $image"
    echo "tavro: the start-up report below waits for a key here; then the window opens"
    exec "$program" "$image"
fi

echo "tavro: no display here (DISPLAY and WAYLAND_DISPLAY are unset); running the walkthrough headless"
TAVRO_INPUT="$walkthrough" "$program" "$image"
echo "tavro: the walkthrough wrote into $work:"
ls -1 walkthrough-*.png tavro.pro tavro.pr1 tavronew.etl 2>/dev/null | sed 's/^/  /'
# Then the categories the walkthrough gave, as layers.
if "../bin/tavro-export" --tiff --svg "$image"; then
    echo "tavro-export: the categories as layers in $work/${image%.*}-categories:"
    ls -1 "${image%.*}-categories" | sed 's/^/  /'
fi
