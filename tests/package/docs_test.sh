#!/bin/sh
# What the docs state in several places, said alike: lumo.com's text buffer at the size the DOS
# build keeps it to (cmake/dos_buffer.cmake), in the man page, doc/readme-dos.txt and the
# newest line of CHANGELOG.md that gives it, and on the console the size its cells leave; and
# the table of messages, each message with its meaning in the same words, in README.md, the
# man page and the DOS and Windows READMEs.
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
states doc/lumo.1.in "$at_80x25 bytes are left at 80\(mu25, $at_80x50 at"
states doc/readme-dos.txt "at most $buffer bytes of text"
states doc/readme-dos.txt "80x25                        $at_80x25 bytes"
states doc/readme-dos.txt "80x43, 80x50, 132x25         $at_80x50 bytes"
newest=$(joined CHANGELOG.md | grep -oE 'text buffer (is|at) [0-9]+ bytes' | head -n 1)
same "the newest text buffer of lumo.com in CHANGELOG.md" "text buffer at $buffer bytes" \
    "$(echo "$newest" | sed 's/ is / at /')"

# The messages table of README.md, a line "message|meaning" for each row, the Markdown's
# backquotes taken out.
readme_messages() {
    # shellcheck disable=SC2016  # the backquotes are Markdown's, matched as they are
    sed -n '/^## Messages/,/^## /s/^| `\([^`]*\)` | \(.*\) |$/\1|\2/p' "$source/README.md" | tr -d '`'
}

# The same of the man page's DIAGNOSTICS: each message (a .TP entry's bold line) with the first
# sentence after it, its lines joined, their requests' fonts and its full stop taken out, and
# its first letter made small.
man_messages() {
    sed -n '/^\.SH DIAGNOSTICS/,/^\.SH [^D]/p' "$source/doc/lumo.1.in" | awk '
        /^\.TP/ { message = ""; meaning = ""; wanted = 1; next }
        !wanted { next }
        message == "" && /^\.B / { message = substr($0, 4); next }
        /^\.(B|I|BR|IR) / { sub(/^\.[A-Z]+ /, "") }
        /^\./ { wanted = 0; next }
        {
            meaning = meaning == "" ? $0 : meaning " " $0
            if (meaning ~ /\.( |$)/) {
                sub(/\.( .*)?$/, "", meaning)
                print message "|" tolower(substr(meaning, 1, 1)) substr(meaning, 2)
                wanted = 0
            }
        }' | sed 's/\\(aq/'"'"'/g; s/\\-/-/g'
}

# The same of a plain-text README: the indented block under MESSAGES, a message, two spaces or
# more, its meaning, and the meaning's further lines indented to it.
text_messages() {
    sed -n '/^MESSAGES$/,/^[A-Z][A-Z ]*$/p' "$source/$1" | awk '
        /^    [^ ]/ {
            if (entry != "") print entry
            line = substr($0, 5)
            split(line, parts, /  +/)
            entry = parts[1] "|" substr(line, index(line, parts[2]))
            next
        }
        /^     +[^ ]/ { sub(/^ +/, ""); entry = entry " " $0; next }
        /^$/ && entry != "" { print entry; exit }'
}

table=$(readme_messages)
[ -n "$table" ] || { echo "FAILED: README.md has no messages table"; exit 1; }
same "the messages in doc/lumo.1.in, against README.md's" "$table" "$(man_messages)"
same "the messages in doc/readme-dos.txt, against README.md's" "$table" \
    "$(text_messages doc/readme-dos.txt)"
same "the messages in doc/readme-windows.txt, against README.md's" "$table" \
    "$(text_messages doc/readme-windows.txt)"
echo "PASSED: the docs state lumo.com's text buffer of $buffer bytes and the messages alike"
