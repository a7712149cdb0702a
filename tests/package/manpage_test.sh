#!/bin/sh
# The man page reads cleanly: no warning from mandoc's lint, or from man with groff's warnings.
# Usage: manpage_test.sh mandoc|man PAGE
set -eu
checker=$1 page=$2

if ! command -v "$checker" >/dev/null; then
    echo "SKIPPED: $checker is missing (Debian's mandoc, or man-db with groff-base)"
    exit 77
fi

case "$checker" in
mandoc) warnings=$(mandoc -T lint -W style "$page" 2>&1) || true ;;
man) warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true ;;
esac

if [ -n "$warnings" ]; then
    echo "FAILED: $checker warns about $page:"
    printf '%s\n' "$warnings"
    exit 1
fi
