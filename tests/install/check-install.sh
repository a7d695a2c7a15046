#!/bin/sh
# Installs the build into a scratch prefix and checks what lands where:
# tavro with tavro.exe and tavro-import beside it, the README with its
# pictures, the manuals.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tavro bin/tavro.exe bin/tavro-import share/doc/tavro/README.md share/doc/tavro/docs/main-screen.png \
            share/doc/tavro/docs/colour-editor.png share/man/man1/tavro.1 share/man/man1/tavro-import.1; do
    [ -f "$prefix/$file" ] || { echo "missing after install: $file" >&2; exit 1; }
done
[ -x "$prefix/bin/tavro" ] && [ -x "$prefix/bin/tavro.exe" ] && [ -x "$prefix/bin/tavro-import" ]
"$prefix/bin/tavro" --version | grep -q '^tavro '
"$prefix/bin/tavro-import" --version | grep -q '^tavro-import '
echo "installed as expected"
