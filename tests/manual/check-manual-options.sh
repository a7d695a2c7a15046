#!/bin/sh
# Every option a tool's --help lists has an item of its own in the tool's
# manual page: the line after a .TP names it. A lost .TP runs an option's
# text into the item above it, where a reader looking for it does not find it.
# And no prose follows the words of a font-alternating macro (.RI, .BR, ...),
# which joins its arguments without blanks: "A failed sheet" would read
# "Afailedsheet".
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
for page in "$docs"/*.1; do
    if ! awk -v page="$(basename "$page")" '
        /^\.(BI|BR|IB|IR|RB|RI) / {
            line = $0
            gsub(/"[^"]*"/, "@", line)
            n = split(line, words, " ")
            run = 0
            for (i = 2; i <= n; i++) {
                run = words[i] ~ /^[A-Za-z]+[,.:;]?$/ ? run + 1 : 0
                if (run >= 3) {
                    print page ":" NR ": prose after a font macro runs together: " $0
                    bad = 1
                    break
                }
            }
        }
        END { exit bad }' "$page"; then
        status=1
    fi
done
exit $status
