#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# As root it installs what is missing; otherwise it names the command and stops.
#   --test   also what the tests need to drive the real window on a virtual X server,
#            and Pillow for Debian's python3, which writes PCX files for the importer's tests
#   --bench  also what `make bench` needs: Google Benchmark, the peers that
#            bench/compare runs side by side (Pillow for Debian's python3,
#            netpbm's pcxtoppm, GNU time for peak memory, pngquant for the
#            importer), what bench/categoriser lists in DEBIAN_PACKAGES, the
#            map classes' peers (numpy, SciPy, scikit-learn, otb-bin's
#            otbcli_ClassificationMapRegularization), and gdal_polygonize.py
#            and GDAL's Python bindings for the exporter's polygons
#   --test-clang  what --test installs, and clang 14 for `make test-clang`
#   --fuzz   also what `make fuzz` needs: clang 14, its runtimes for libFuzzer
#            and the sanitizers (libclang-rt-14-dev, which clang-14 only
#            recommends), and llvm-symbolizer (llvm-14) for readable stacks.
#            `make test-sanitize` needs nothing more: GCC's sanitizer
#            runtimes come with g++
#   --package  also what `make package` and `make package-check` need:
#            dpkg-dev (dpkg-shlibdeps), lintian, desktop-file-utils, appstream
#            (appstreamcli) and librsvg2-bin (rsvg-convert, the icon's PNG)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
packages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libtiff-dev libjpeg-dev libpotrace-dev libgdal-dev console-setup-linux googletest libgtest-dev"
case "${1:-}" in
--test)
    packages="$packages xvfb xauth xdotool x11-apps librsvg2-bin time python3-pil python3-gdal gdal-bin"
    ;;
--test-clang)
    packages="$packages xvfb xauth xdotool x11-apps clang-14 python3-pil python3-gdal gdal-bin"
    ;;
--bench)
    packages="$packages libbenchmark-dev python3-pil netpbm time potrace"
    # the importer's peers: speed (bench/import-speed) and quality (bench/import)
    packages="$packages pngquant imagemagick-6.q16"
    # bench/map-classes: the sheets, the measures and the peers
    packages="$packages python3-numpy python3-scipy python3-sklearn otb-bin"
    # the exporter's GeoPackage peer (gdal_polygonize.py) and its reader
    packages="$packages gdal-bin python3-gdal"
    if [ -f "$here/bench/categoriser/DEBIAN_PACKAGES" ]; then
        packages="$packages $(grep -v '^[[:space:]]*#' "$here/bench/categoriser/DEBIAN_PACKAGES" | tr '\n' ' ')"
    fi
    ;;
--fuzz)
    packages="$packages clang-14 libclang-rt-14-dev llvm-14"
    ;;
--package)
    packages="$packages dpkg-dev lintian desktop-file-utils appstream librsvg2-bin"
    ;;
esac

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
