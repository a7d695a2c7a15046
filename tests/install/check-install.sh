#!/bin/sh
# Installs the build into a scratch prefix and checks what lands where:
# tavro with tavro.exe, tavro-import, tavro-export and tavro-series beside it, the README
# with its pictures, the manual in docs/manual, the manual pages, the desktop entry with its icon, and a
# completion for each program.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tavro bin/tavro.exe bin/tavro-export bin/tavro-import bin/tavro-series share/doc/tavro/README.md share/doc/tavro/docs/main-screen.png \
            share/doc/tavro/docs/colour-editor.png share/man/man1/tavro.1 share/man/man1/tavro.exe.1 \
            share/man/man1/tavro-export.1 share/man/man1/tavro-import.1 share/man/man1/tavro-series.1 \
            share/doc/tavro/docs/manual/tavro-series.md share/doc/tavro/docs/export-legend.png \
            share/doc/tavro/docs/export-water-layer.png share/doc/tavro/docs/manual/index.md \
            share/doc/tavro/docs/printed-map-descreen.png share/doc/tavro/docs/printed-map-layer.png \
            share/doc/tavro/docs/map-classes.md \
            share/doc/tavro/docs/manual/messages.md share/doc/tavro/docs/manual/tavro-import.md \
            share/doc/tavro/docs/manual/tavro-export.md \
            share/doc/tavro/copyright share/applications/tavro.desktop share/icons/hicolor/scalable/apps/tavro.svg \
            share/icons/hicolor/48x48/apps/tavro.png share/bash-completion/completions/tavro \
            share/bash-completion/completions/tavro.exe share/bash-completion/completions/tavro-export \
            share/bash-completion/completions/tavro-import share/bash-completion/completions/tavro-series; do
    [ -f "$prefix/$file" ] || { echo "missing after install: $file" >&2; exit 1; }
done
[ -x "$prefix/bin/tavro" ] && [ -x "$prefix/bin/tavro.exe" ] && [ -x "$prefix/bin/tavro-import" ] && [ -x "$prefix/bin/tavro-export" ] && [ -x "$prefix/bin/tavro-series" ]
"$prefix/bin/tavro" --version | grep -q '^tavro '
"$prefix/bin/tavro-export" --version | grep -q '^tavro-export '
"$prefix/bin/tavro-import" --version | grep -q '^tavro-import '
"$prefix/bin/tavro-series" --version | grep -q '^tavro-series '
echo "installed as expected"
