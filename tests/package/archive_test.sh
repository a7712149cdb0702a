#!/bin/sh
# A release archive as a user gets it, from the package target of its cross build: every
# file it holds (the DOS zip's at its root, the Windows zip's in one folder), the program in
# it the one just built (lumo.exe stripped), the documents as DOS text (CR LF): the licence,
# and a README that is the plain-text page for that system's users, not the Markdown one.
# The DOS archive's Linux Software Map entry is checked as the build configured it, and its
# LUMO.COM is run in DOSBox on one file, its output compared byte for byte with the POSIX
# program's. The static Linux tarball holds what `cmake --install` installs, in one folder,
# the documents as they are and lumo stripped, and at its top a plain-text README for its users;
# its lumo must need no loader and no shared library, and is run on the same file.
# Usage: archive_test.sh dos SOURCE_DIR BUILD_DIR VERSION MAINTAINER POSIX_LUMO
#        archive_test.sh win SOURCE_DIR BUILD_DIR VERSION
#        archive_test.sh linux SOURCE_DIR BUILD_DIR VERSION POSIX_LUMO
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

# A file of 30 numbered lines in DOS text, and keys that scroll twice past the bottom row,
# write a key and end with Ctrl-C: what each archive's program is run on.
one_run_files() {
    for i in $(seq 1 30); do printf 'line %d\r\n' "$i"; done >"$1/NUM.TXT"
    for i in $(seq 1 26); do printf '\030'; done >"$1/KEYS"
    printf 'x\003' >>"$1/KEYS"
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
     readme=DOC/LUMO/README.TXT readme_source=doc/readme-dos.txt licence=DOC/LUMO/LICENSE.TXT ;;
win) archive=$build/lumo-$version-win64.zip folder=lumo-$version-win64
     expected="$folder/LICENSE.txt
$folder/README.txt
$folder/lumo.exe"
     program=$folder/lumo.exe built=$build/lumo.exe
     readme=$folder/README.txt readme_source=doc/readme-windows.txt licence=$folder/LICENSE.txt ;;
linux) folder=lumo-$version-linux-x86_64
     archive=$build/$folder.tar.gz
     expected="$folder/README
$folder/bin/
$folder/bin/lumo
$folder/share/
$folder/share/doc/
$folder/share/doc/lumo/
$folder/share/doc/lumo/CHANGELOG.md
$folder/share/doc/lumo/LICENSE
$folder/share/doc/lumo/README.md
$folder/share/man/
$folder/share/man/man1/
$folder/share/man/man1/lumo.1.gz"
     program=$folder/bin/lumo built=$build/lumo
     readme=$folder/README readme_source=doc/readme-linux.txt ;;
*) echo "usage: archive_test.sh dos|win|linux SOURCE_DIR BUILD_DIR VERSION ..." >&2; exit 2 ;;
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
elif [ "$kind" = linux ]; then
    # The tarball's lumo is the one built, stripped of its symbols.
    strip -o "$work/stripped" "$built"
    same_file "$program is not the program just built, stripped" "$work/stripped" "$work/unpacked/$program"
else
    same_file "$program is not the program just built" "$built" "$work/unpacked/$program"
fi
if [ "$kind" = linux ]; then
    for document in README.md LICENSE CHANGELOG.md; do
        same_file "$document" "$source/$document" "$work/unpacked/$folder/share/doc/lumo/$document"
    done
    gzip -dc "$work/unpacked/$folder/share/man/man1/lumo.1.gz" >"$work/lumo.1"
    same_file "the man page is not the one built" "$build/lumo.1" "$work/lumo.1"
    same_file "$readme is not $readme_source" "$source/$readme_source" "$work/unpacked/$readme"
else
    dos_text "$source/$readme_source" "$work/README"
    same_file "$readme is not $readme_source as DOS text" "$work/README" "$work/unpacked/$readme"
    dos_text "$source/LICENSE" "$work/LICENSE"
    same_file "$licence is not LICENSE as DOS text" "$work/LICENSE" "$work/unpacked/$licence"
fi
# Plain text for a user's TYPE, Notepad, less or lumo itself: no Markdown (no heading marks,
# fences, code quotes, tables or links) and no line wider than 79 columns.
# shellcheck disable=SC2016  # the backquotes are Markdown's, matched as they are
same "the Markdown in $readme" "" "$(tr -d '\r' <"$work/unpacked/$readme" |
    grep -nE '^#|^(```|===|---)|`|^\||\]\(|\*\*' || true)"
same "the lines of $readme wider than 79 columns" "" \
    "$(tr -d '\r' <"$work/unpacked/$readme" | awk 'length > 79 { print NR": "$0 }')"
echo "$archive: $(printf '%s\n' "$listed" | grep -vc '/$') files as expected"
[ "$kind" = win ] && exit 0

if [ "$kind" = linux ]; then
    posix_lumo=$5 run=$work/run
    # Static through and through: no program header naming a loader, no dynamic section.
    headers=$(readelf -lW "$work/unpacked/$program")
    case $headers in
    *INTERP*) echo "FAILED: $program names a loader:"; printf '%s\n' "$headers"; exit 1 ;;
    esac
    same "the dynamic section of $program" "There is no dynamic section in this file." \
        "$(readelf -dW "$work/unpacked/$program" | sed '/^$/d')"
    mkdir "$run"
    one_run_files "$run"
    "$work/unpacked/$program" "$run/NUM.TXT" <"$run/KEYS" >"$run/OUT" || true
    "$posix_lumo" "$run/NUM.TXT" <"$run/KEYS" >"$work/expected.out" || true
    same_file "the output of $program from the archive" "$work/expected.out" "$run/OUT"
    echo "$program from the archive is static and ran: $(wc -c <"$run/OUT") bytes, as the POSIX lumo's"
    exit 0
fi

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
one_run_files "$run"
printf '@ECHO OFF\r\nBIN\\LUMO.COM NUM.TXT < KEYS > OUT\r\n' >"$run/RUN.BAT"
sh "$source/tests/dos/dosbox.sh" "$run" 60 ||
    { cat "$run/dosbox.log"; echo "FAILED: DOSBox did not end by itself"; exit 1; }
"$posix_lumo" "$run/NUM.TXT" <"$run/KEYS" >"$work/expected.out" || true
[ -f "$run/OUT" ] || { echo "FAILED: LUMO.COM from the archive left no output"; exit 1; }
same_file "the output of LUMO.COM from the archive" "$work/expected.out" "$run/OUT"
echo "LUMO.COM from the archive ran in DOSBox: $(wc -c <"$run/OUT") bytes, as the POSIX lumo's"
