#!/bin/sh
# Checks the Debian package that `make package` made in BUILD/package: lintian
# finds no error and no missing hardening (its warnings and notes are
# printed), the desktop entry and the
# AppStream metadata validate, the package's version is the one of its
# changelog and of the metadata's latest release, its programs run from the
# unpacked package (--version, and the walkthrough on the sample map drawn
# as in the README's pictures), and its files are those of
# packaging/expected-files.txt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
build=$(cd "$build" && pwd)

set -- "$build"/package/tavro_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "check-package: expected one package in $build/package, found: $*" >&2; exit 1; }
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "check-package: $*" >&2; failed=1; }

version=$(dpkg-deb -f "$deb" Version)
echo "== $(basename "$deb"): version $version, $(dpkg-deb -f "$deb" Architecture)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
for needed in libc6 libsdl2 console-setup-linux; do
    dpkg-deb -f "$deb" Depends | grep -q "$needed" || fail "Depends lacks $needed"
done

echo "== lintian"
lintian_status=0
lintian --fail-on error --display-info "$deb" > "$scratch/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || echo "(nothing to report)"
[ $lintian_status -eq 0 ] || fail "lintian reports errors (status $lintian_status)"
# Only notes, but the programs read outside input: built as Debian builds them.
! grep -q ' hardening-' "$scratch/lintian.txt" || fail "lintian finds the programs built without some hardening"

unpacked=$scratch/root
dpkg-deb -x "$deb" "$unpacked"

echo "== desktop-file-validate, appstreamcli validate --no-net"
desktop-file-validate "$unpacked"/usr/share/applications/tavro.desktop && echo "tavro.desktop: valid" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml || fail "the AppStream metadata does not validate"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$unpacked"/usr/share/metainfo/*.metainfo.xml | head -n 1)
[ "$release" = "$version" ] || fail "the latest AppStream release is '$release', the package is $version"
changelog=$(gzip -dc "$unpacked"/usr/share/doc/tavro/changelog.gz | sed -n '1s/^tavro (\([^)]*\)).*/\1/p')
[ "$changelog" = "$version" ] || fail "the changelog's latest entry is '$changelog', the package is $version"
rsvg-convert -w 48 -h 48 "$root/data/tavro.svg" -o "$scratch/icon.png"
cmp -s "$scratch/icon.png" "$unpacked"/usr/share/icons/hicolor/48x48/apps/tavro.png ||
    fail "data/tavro-48.png is not data/tavro.svg as rsvg-convert -w 48 -h 48 renders it now"

echo "== the programs, run from the unpacked package"
for program in "$unpacked"/usr/bin/*; do
    name=$(basename "$program")
    first=$("$program" --version | head -n 1) || fail "$name --version fails"
    echo "$first"
    [ "$first" = "$name $version" ] || fail "$name --version says '$first'"
done
work=$scratch/work
mkdir "$work"
cp "$build/samples/map.pcx" "$build/samples/tavro.cfg" "$build/samples/tavro.etl" "$work/"
if (cd "$work" && TAVRO_INPUT="$root/scripts/walkthrough.txt" "$unpacked/usr/bin/tavro" map.pcx >/dev/null); then
    # The editor's picture needs the answer of the tavro.exe beside the unpacked tavro.
    cmp -s "$work/walkthrough-07-second-fragment.png" "$root/docs/main-screen.png" &&
        cmp -s "$work/walkthrough-10-second-category.png" "$root/docs/colour-editor.png" &&
        echo "walkthrough on the sample map: the README's pictures, tavro.pr1 and tavronew.etl written" ||
        fail "the walkthrough's screens differ from docs/main-screen.png and docs/colour-editor.png"
    [ -s "$work/tavro.pr1" ] && [ -s "$work/tavronew.etl" ] || fail "the walkthrough left no tavro.pr1 or tavronew.etl"
else
    fail "the walkthrough run of the unpacked tavro failed with status $?"
fi

echo "== the package's files against packaging/expected-files.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 }' | LC_ALL=C sort > "$scratch/files.txt"
grep -v '^#' "$root/packaging/expected-files.txt" | LC_ALL=C sort | diff -u - "$scratch/files.txt" || fail "the package's files differ from packaging/expected-files.txt (- expected, + packed)"

[ $failed -eq 0 ] && echo "package checked: $(basename "$deb")"
exit $failed
