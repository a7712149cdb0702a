#!/bin/sh
# The screen in the README is the one lumo shows: captured afresh by tools/capture-screen in a
# real 80x25 tmux window and compared whole with the README's block.
# Usage: readme_screen_test.sh SOURCE_DIR LUMO
set -eu
source=$1 lumo=$2

if ! command -v tmux >/dev/null; then
    echo "SKIPPED: tmux is missing"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-readme-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The README's block: the lines between the fence after the screen marker and the next fence.
awk '/^<!-- screen:/ { marked = 1; next }
     marked && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source/README.md" >"$work/readme"
"$source/tools/capture-screen" "$lumo" "$source/doc/sample.txt" >"$work/captured"

if ! cmp -s "$work/readme" "$work/captured"; then
    echo "FAILED: the README's screen is not what lumo shows (README first, capture second):"
    diff -u "$work/readme" "$work/captured" || true
    exit 1
fi
