# shellcheck shell=sh
# Comparisons for the package tests, sourced by them: each failure says what differs and ends
# the test. They keep their files in $work, the test's own folder.
: "${work:?compare.sh is sourced by a test that has set its folder, work}"

# Compares two texts whole; on a difference shows both, line by line.
same() {
    if [ "$2" != "$3" ]; then
        echo "FAILED: $1"
        printf '%s\n' "$2" >"$work/expected"
        printf '%s\n' "$3" >"$work/actual"
        diff -u "$work/expected" "$work/actual" || true
        exit 1
    fi
}

# Compares two files byte for byte; on a difference shows where.
same_file() {
    if ! cmp "$2" "$3"; then
        echo "FAILED: $1"
        exit 1
    fi
}
