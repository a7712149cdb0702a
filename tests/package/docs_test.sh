#!/bin/sh
# What the docs state in several places, said alike: lumo.com's text buffer at the size the DOS
# build keeps it to (cmake/dos_buffer.cmake), in the man page, doc/readme-dos.txt and the
# newest line of CHANGELOG.md that gives it, and on the console the size its cells leave.
# Usage: docs_test.sh SOURCE DOS_BUFFER
set -eu
source=$1 buffer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/package/compare.sh
. "$(dirname "$0")/compare.sh"

# A file's text on one line, so that a sentence is found wherever its lines break.
joined() {
    tr '\n' ' ' <"$source/$1"
}

# Fails unless the file states the phrase.
states() {
    if ! joined "$1" | grep -qF -- "$2"; then
        echo "FAILED: $1 does not say \"$2\""
        exit 1
    fi
}

# The buffer left on a console of the given cells: the loader takes whole steps of 1024.
on_console() {
    echo $(((buffer - $1) / 1024 * 1024))
}
at_80x25=$(on_console 2000) at_80x50=$(on_console 4000)
states doc/lumo.1.in "($buffer bytes in this version)"
states doc/lumo.1.in "($at_80x25 bytes are left at 80\(mu25, $at_80x50 at 80\(mu50)"
states doc/readme-dos.txt "at most $buffer bytes of text ($at_80x25 on an 80x25 console"
newest=$(joined CHANGELOG.md | grep -oE 'text buffer (is|at) [0-9]+ bytes' | head -n 1)
same "the newest text buffer of lumo.com in CHANGELOG.md" "text buffer at $buffer bytes" \
    "$(echo "$newest" | sed 's/ is / at /')"
echo "PASSED: the docs state lumo.com's text buffer of $buffer bytes alike"
