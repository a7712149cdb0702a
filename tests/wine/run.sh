#!/usr/bin/env bash
# lumo.exe under wine: cross-builds the Windows program, then runs it on every end-to-end case
# with the keys and the output redirected, and compares the output and the exit status byte for
# byte with the POSIX program's.
# usage: run.sh SOURCE WORK CASE_FILES SAME_BYTES
set -u
source=$1 work=$2 case_files=$3 same_bytes=$4
for tool in wine wineserver x86_64-w64-mingw32-g++; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: the wine tests are skipped (Debian: apt-get install wine g++-mingw-w64-x86-64)"
    exit 77
  fi
done
started=$(date +%s%N)
mkdir -p "$work"

echo "== cross-building lumo.exe"
if ! { cmake -S "$source" -B "$work/build" --toolchain "$source/cmake/mingw-w64.cmake" &&
       cmake --build "$work/build"; } >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "FAILED: the cross-build"
  exit 1
fi
exe=$work/build/lumo.exe

# Wine quiet and on its own: a private prefix and home, no window, no add-on installers.
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
# One server for the whole run, so that no launch waits for the last one's server to exit.
# Its output goes to /dev/null: it outlives this script's pipes.
trap 'wineserver -k >/dev/null 2>&1' EXIT
wineserver -p </dev/null >/dev/null 2>&1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the wine prefix"
  if ! timeout 300 wineboot -i </dev/null >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    echo "FAILED: wineboot could not create the prefix"
    exit 1
  fi
fi

cases=$work/cases
rm -rf "$cases" && mkdir -p "$cases/FOLDER"
"$case_files" "$cases" || { echo "FAILED: case_files"; exit 1; }

echo "== running the cases"
failures=0
count=0
while read -r name args status large; do
  case $args in
    file) argv=("$name.TXT") ;;
    none) argv=() ;;
    two) argv=("$name.TXT" "$name.TXT") ;;
    missing) argv=("no such file.txt") ;;
    dir) argv=(FOLDER) ;;
  esac
  count=$((count + 1))
  (cd "$cases" && timeout 60 wine "$exe" "${argv[@]}" <"$name.KEY" >"$name.OUT" 2>"$name.ERR")
  got=$?
  if "$same_bytes" "$cases/$name.EXP" "$cases/$name.OUT" >"$cases/$name.DIF" && [ "$got" -eq "$status" ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name (large: $large), exit status $got, expected $status"
    cat "$cases/$name.DIF" "$cases/$name.ERR"
    failures=$((failures + 1))
  fi
done <"$cases/CASES.LST"

echo "$count cases, $failures failed, in $((($(date +%s%N) - started) / 1000000)) ms with the build"
[ "$failures" -eq 0 ]
