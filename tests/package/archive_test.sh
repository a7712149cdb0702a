#!/bin/sh
# A release archive as a user gets it, from the package target of its cross build: every
# file it holds, the program in it the one just built, the documents as DOS text (CR LF).
# The DOS archive's Linux Software Map entry is checked whole, and its LUMO.COM is run in
# DOSBox on one file, its output compared byte for byte with the POSIX program's.
# Usage: archive_test.sh dos SOURCE_DIR BUILD_DIR VERSION MAINTAINER POSIX_LUMO
#        archive_test.sh win SOURCE_DIR BUILD_DIR VERSION
set -eu
export LC_ALL=C
kind=$1 source=$2 build=$3 version=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-archive-XXXXXX")
trap 'rm -rf "$work"' EXIT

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
win) archive=$build/lumo-$version-win64.zip
     expected="LICENSE.txt
README.txt
lumo.exe"
     program=lumo.exe built=$build/lumo.exe readme=README.txt licence=LICENSE.txt ;;
*) echo "usage: archive_test.sh dos|win SOURCE_DIR BUILD_DIR VERSION ..." >&2; exit 2 ;;
esac

if [ ! -f "$built" ]; then
    echo "SKIPPED: $built was not built: the cross-build was skipped (the $kind tests' first step says why)"
    exit 77
fi
[ -f "$archive" ] || { echo "FAILED: no archive $archive"; exit 1; }
same "the files of $archive" "$expected" "$(cmake -E tar tf "$archive" | sort)"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
same_file "$program is not the program just built" "$built" "$work/unpacked/$program"
dos_text "$source/README.md" "$work/README"
same_file "$readme is not README.md as DOS text" "$work/README" "$work/unpacked/$readme"
dos_text "$source/LICENSE" "$work/LICENSE"
same_file "$licence is not LICENSE as DOS text" "$work/LICENSE" "$work/unpacked/$licence"
echo "$archive: $(printf '%s\n' "$listed" | grep -vc '/$') files as expected"
[ "$kind" = win ] && exit 0

maintainer=$5 posix_lumo=$6
# The entry FreeDOS's package tools read, with the version and the date of its heading in
# CHANGELOG.md: "## 1.0.0 (2026-12-22), ...".
date=$(sed -n "s/^## $version (\([0-9-]*\)), .*/\1/p" "$source/CHANGELOG.md")
cat >"$work/lsm" <<EOF
Begin3
Title:          lumo
Version:        $version
Entered-date:   $date
Description:    Full-screen viewer for one text file on an 80x25 ANSI console
Keywords:       viewer, text, file, ansi, keyboard
Author:         the lumo developers
Maintained-by:  $maintainer
Platforms:      DOS on a 386 or later, with an ANSI console driver
Copying-policy: MIT
End
EOF
dos_text "$work/lsm" "$work/LUMO.LSM"
same_file "APPINFO/LUMO.LSM" "$work/LUMO.LSM" "$work/unpacked/APPINFO/LUMO.LSM"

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
