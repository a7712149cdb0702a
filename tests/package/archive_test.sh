#!/bin/sh
# A release archive as a user gets it, from the package target of its cross build: every
# file it holds (the DOS zip's at its root, the Windows zip's in one folder), the program in
# it the one just built (lumo.exe stripped), the documents as DOS text (CR LF).
# The DOS archive's Linux Software Map entry is checked as the build configured it, and its
# LUMO.COM is run in DOSBox on one file, its output compared byte for byte with the POSIX
# program's.
# Usage: archive_test.sh dos SOURCE_DIR BUILD_DIR VERSION MAINTAINER POSIX_LUMO
#        archive_test.sh win SOURCE_DIR BUILD_DIR VERSION
set -eu
export LC_ALL=C
kind=$1 source=$2 build=$3 version=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-archive-XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/package/compare.sh
. "$(dirname "$0")/compare.sh"

# A text file as DOS text: every line ended by CR LF.
dos_text() {
    sed 's/$/\r/' "$1" >"$2"
}

case $kind in
dos) archive=$build/lumo-$version-dos.zip
     expected="APPINFO/
APPINFO/LUMO.LSM
BIN/
BIN/LUMO.COM
DOC/
DOC/LUMO/
DOC/LUMO/LICENSE.TXT
DOC/LUMO/README.TXT"
     program=BIN/LUMO.COM built=$build/lumo.com
     readme=DOC/LUMO/README.TXT licence=DOC/LUMO/LICENSE.TXT ;;
win) archive=$build/lumo-$version-win64.zip folder=lumo-$version-win64
     expected="$folder/LICENSE.txt
$folder/README.txt
$folder/lumo.exe"
     program=$folder/lumo.exe built=$build/lumo.exe
     readme=$folder/README.txt licence=$folder/LICENSE.txt ;;
*) echo "usage: archive_test.sh dos|win SOURCE_DIR BUILD_DIR VERSION ..." >&2; exit 2 ;;
esac

if [ ! -f "$built" ]; then
    echo "SKIPPED: $built was not built: the cross-build was skipped (the $kind tests' first step says why)"
    exit 77
fi
[ -f "$archive" ] || { echo "FAILED: no archive $archive"; exit 1; }
listed=$(cmake -E tar tf "$archive" | sort)
same "the files of $archive" "$expected" "$listed"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
if [ "$kind" = win ]; then
    # The released lumo.exe is the one built, stripped of its debug information: the same
    # bytes as the built one stripped here, but for the time stamp and the checksum that strip
    # writes into the header as it runs.
    strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
    "$strip" -o "$work/built.exe" "$built"
    cp "$work/unpacked/$program" "$work/released.exe"
    for exe in "$work/built.exe" "$work/released.exe"; do
        pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')  # where the PE header starts
        for field in $((pe + 8)) $((pe + 88)); do      # its time stamp, its checksum
            printf '\0\0\0\0' | dd of="$exe" bs=1 seek="$field" conv=notrunc 2>/dev/null
        done
    done
    same_file "$program is not the program just built, stripped" "$work/built.exe" "$work/released.exe"
else
    same_file "$program is not the program just built" "$built" "$work/unpacked/$program"
fi
dos_text "$source/README.md" "$work/README"
same_file "$readme is not README.md as DOS text" "$work/README" "$work/unpacked/$readme"
dos_text "$source/LICENSE" "$work/LICENSE"
same_file "$licence is not LICENSE as DOS text" "$work/LICENSE" "$work/unpacked/$licence"
echo "$archive: $(printf '%s\n' "$listed" | grep -vc '/$') files as expected"
[ "$kind" = win ] && exit 0

maintainer=$5 posix_lumo=$6
# The entry FreeDOS's package tools read is the one the build configured from
# cmake/lumo.lsm.in: DOS text, the template's fields in its order, nothing left to fill in,
# and the version, its date in CHANGELOG.md ("## 1.0.0 (2026-12-22), ...") and the maintainer.
lsm=$build/LUMO.LSM
same_file "APPINFO/LUMO.LSM is not the configured $lsm" "$lsm" "$work/unpacked/APPINFO/LUMO.LSM"
tr -d '\r' <"$lsm" >"$work/lsm"
dos_text "$work/lsm" "$work/lsm.dos"
same_file "$lsm is not DOS text" "$work/lsm.dos" "$lsm"
same "the fields of $lsm" "$(sed 's/:.*//' "$source/cmake/lumo.lsm.in")" "$(sed 's/:.*//' "$work/lsm")"
same "what is left to fill in $lsm" "" "$(grep -E '@[A-Za-z_]+@' "$work/lsm" || true)"
# The value of a field of the entry.
field() {
    sed -n "s/^$1: *//p" "$work/lsm"
}
date=$(sed -n "s/^## $version (\([0-9-]*\)), .*/\1/p" "$source/CHANGELOG.md")
same "the version, date and maintainer in $lsm" "$version $date $maintainer" \
    "$(field Version) $(field Entered-date) $(field Maintained-by)"

if ! command -v dosbox >/dev/null; then
    echo "dosbox is not installed: the archive's LUMO.COM is not run (apt-get install dosbox)"
    exit 77
fi
# The unpacked archive as drive C: a file of 30 lines in DOS text, two scrolls past the
# bottom row, a written key and Ctrl-C.
run=$work/unpacked
for i in $(seq 1 30); do printf 'line %d\r\n' "$i"; done >"$run/NUM.TXT"
for i in $(seq 1 26); do printf '\030'; done >"$run/KEYS"
printf 'x\003' >>"$run/KEYS"
printf '@ECHO OFF\r\nBIN\\LUMO.COM NUM.TXT < KEYS > OUT\r\n' >"$run/RUN.BAT"
printf '%s\n' "[sdl]" "output=surface" "[dosbox]" "memsize=16" "[cpu]" "cycles=max" \
    "[mixer]" "nosound=true" "[speaker]" "pcspeaker=false" \
    "[autoexec]" "mount c \"$run\"" "c:" "call RUN.BAT" "exit" >"$work/dosbox.conf"
(cd "$work" && HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 60 \
    dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1) ||
    { cat "$work/dosbox.log"; echo "FAILED: DOSBox did not end by itself"; exit 1; }
"$posix_lumo" "$run/NUM.TXT" <"$run/KEYS" >"$work/expected.out" || true
[ -f "$run/OUT" ] || { echo "FAILED: LUMO.COM from the archive left no output"; exit 1; }
same_file "the output of LUMO.COM from the archive" "$work/expected.out" "$run/OUT"
echo "LUMO.COM from the archive ran in DOSBox: $(wc -c <"$run/OUT") bytes, as the POSIX lumo's"
