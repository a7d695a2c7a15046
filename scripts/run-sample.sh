#!/bin/sh
# Opens the sample map in a window, working on a copy in a folder of the
# build tree so that the repository and the generated sample stay as they are.
# Without a display it runs a short scripted session headless and names the
# screenshot it wrote.
set -eu
build=${1:-build}
work="$build/work"
mkdir -p "$work"
cp "$build/samples/map.pcx" "$work/map.pcx"
cd "$work"
program="../bin/tavro"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "tavro: opening $work/map.pcx (press a key in this terminal first, Esc in the window to end)"
    exec "$program" map.pcx
fi

echo "tavro: no display here (DISPLAY and WAYLAND_DISPLAY are unset); running a scripted session headless"
cat > sample-session.txt <<'SCRIPT'
# start-up key, the main screen, Esc, the closing key
key Enter
screenshot sample-start.png
text sample-start.txt
key Esc
key Enter
SCRIPT
TAVRO_INPUT=sample-session.txt "$program" map.pcx
echo "tavro: wrote $work/sample-start.png and $work/sample-start.txt"
