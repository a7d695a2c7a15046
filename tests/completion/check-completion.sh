#!/bin/sh
# The bash completion of the five programs, called as bash calls it: the
# function that `complete -p PROGRAM` names, with COMP_WORDS and COMP_CWORD
# set, in a folder of files of every kind the programs take and do not take.
# Each case gives the words typed (the last one being completed) and the
# answers expected, sorted, one a line.
set -eu
completion=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
mkdir "maps" "sub dir" "old.pcx"
touch a.pcx B.PCX "with space.pcx" c.png d.TIFF e.tif f.jpg g.JPEG h.bmp i.txt j.pr1 pcx
failed=0

# check EXPECTED WORD...: completes the last WORD
check() {
    expected=$1
    shift
    got=$(bash --norc --noprofile -c '
        source "$0" || exit 1
        registered=$(complete -p "$1") || exit 1
        [[ $registered == *"-o filenames"* && $registered =~ -F\ ([^ ]+) ]] || { echo "no function in: $registered"; exit 1; }
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMPREPLY=()
        "${BASH_REMATCH[1]}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort -u' "$completion" "$@")
    if [ "$got" != "$expected" ]; then
        printf 'completing "%s":\nexpected:\n%s\ngot:\n%s\n\n' "$*" "$expected" "$got" >&2
        failed=1
    fi
}

folders='maps
old.pcx
sub dir'
pcx='B.PCX
a.pcx
maps
old.pcx
sub dir
with space.pcx'
images='B.PCX
a.pcx
c.png
d.TIFF
e.tif
f.jpg
g.JPEG
maps
old.pcx
sub dir
with space.pcx'
everything=$(ls -A | LC_ALL=C sort)

check "$pcx" tavro ""
check 'with space.pcx' tavro w
check "--help
--version" tavro -
check "" tavro a.pcx ""
check "C
D
P" tavro a.pcx 0 0 1 ""
check "" tavro a.pcx 0 0 1 C ""

check "$everything" tavro.exe ""
check "$everything" tavro.exe tavro.pro ""
check "" tavro.exe tavro.pro tavro.pr1 ""
check "--help
--version" tavro.exe --

check "$images" tavro-import ""
check "$images" tavro-import --colours 16 --dither ""
check "" tavro-import --colours ""
check "$pcx" tavro-import --quiet c.png ""
check "" tavro-import c.png a.pcx ""
check "--colours" tavro-import --c
check "--colours
--descreen
--dither
--help
--palette
--quiet
--screen
--version" tavro-import -
check "" tavro-import --screen ""
check "$pcx" tavro-import --screen 75 --descreen c.png ""
check "$everything" tavro-import --palette ""
check "$pcx" tavro-import --palette tavro.pro c.png ""

check "$pcx" tavro-export ""
check "$pcx" tavro-export --result j.pr1 --out maps --svg ""
check "$folders" tavro-export --out ""
check "$everything" tavro-export --result ""
check "" tavro-export a.pcx ""
check "" tavro-export --clean-size ""
check "$pcx" tavro-export --clean-size 40 ""
check "--clean
--clean-size" tavro-export --cl
check "--clean
--clean-size
--colours-from
--gpkg
--help
--out
--quiet
--result
--svg
--tiff
--version" tavro-export --
check "$pcx" tavro-export --colours-from ""
check "" tavro-export --colours-from a.pcx a.pcx ""

check "$images" tavro-series --palette a.pcx --result j.pr1 ""
check "$images" tavro-series --jobs 4 c.png ""
check "" tavro-series --jobs ""
check "$folders" tavro-series --out ""
check "$everything" tavro-series --palette ""
check "$pcx" tavro-series --colours-from ""
check "--force" tavro-series --colours-from a.pcx --f
check "--clean
--colours-from" tavro-series --c

[ $failed -eq 0 ] && echo "completion as expected"
exit $failed
