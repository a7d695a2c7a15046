#!/bin/sh
# Every option a tool's --help lists has an item of its own in the tool's
# manual page: the line after a .TP names it. A lost .TP runs an option's
# text into the item above it, where a reader looking for it does not find it.
# Usage: check-manual-options.sh BIN_DIR DOCS_DIR
set -u
bin=$1
docs=$2
status=0
for tool in tavro-import tavro-export tavro-series; do
    heads=$(awk 'previous == ".TP" { print } { previous = $0 }' "$docs/$tool.1" | sed 's/\\-/-/g')
    for option in $("$bin/$tool" --help | grep -o -- '^  --[a-z-]*\(, --[a-z-]*\)*' | grep -o -- '--[a-z-]*'); do
        case $option in --help | --version) continue ;; esac
        if ! printf '%s\n' "$heads" | grep -q -- "^\.B[IR]* .*$option\( \|\"\|$\)"; then
            echo "$tool.1: no item for $option"
            status=1
        fi
    done
done
exit $status
