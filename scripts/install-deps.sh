#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# As root it installs what is missing; otherwise it names the command and stops.
set -eu

packages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux googletest libgtest-dev"
# The tests also drive the real window on a virtual X server.
if [ "${1:-}" = "--test" ]; then
    packages="$packages xvfb xauth xdotool x11-apps"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q || true
    apt-get install -y -q $missing
else
    echo "These Debian packages are missing:$missing" >&2
    echo "Install them with:" >&2
    echo "    sudo apt-get install -y$missing" >&2
    exit 1
fi
