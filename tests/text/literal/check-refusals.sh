#!/bin/sh
# A literal that CP866(...) cannot convert must stop the compilation, with a
# message that names the fault; a convertible one must compile.
#   check-refusals.sh COMPILER INCLUDE_DIR
set -u
compiler=$1
include=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

attempt() {  # name, literal, expected: "ok" or a word of the compiler's message
    printf '#include "cp866_literal.h"\nconst char* text = CP866(%s);\n' "$2" > "$scratch/$1.cpp"
    if "$compiler" -std=c++20 -fsyntax-only -I"$include" "$scratch/$1.cpp" > "$scratch/$1.log" 2>&1; then
        [ "$3" = ok ] && return
        echo "FAIL $1: compiled, but should have been refused ($3)"
    else
        [ "$3" != ok ] && grep -q "$3" "$scratch/$1.log" && return
        echo "FAIL $1: expected ${3}; the compiler said:"
        cat "$scratch/$1.log"
    fi
    failed=1
}

attempt russian '"Ёлка № 5 ░"' ok
attempt euro_sign '"цена 5 €"' literal_has_a_character_without_a_cp866_byte
attempt em_dash '"а — б"' literal_has_a_character_without_a_cp866_byte
attempt emoji '"\360\237\230\200"' literal_has_a_character_without_a_cp866_byte
attempt raw_byte '"\xff"' literal_is_not_utf8
attempt cut_sequence '"\xd0"' literal_is_not_utf8
exit $failed
