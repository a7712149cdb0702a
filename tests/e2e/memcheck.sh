#!/bin/sh
# Valgrind's memcheck under the end-to-end tests.
#   memcheck.sh tests BINARY [ARGS]: runs a test binary with every lumo it starts going
#     through this script; exits 77 (skipped) where valgrind is missing.
#   memcheck.sh ARGS (as LUMO): runs the real lumo ($LUMO_REAL) under memcheck and ends with
#     status 99 on any memory error, or when anything but the one text buffer was allocated.
if [ "$1" = tests ]; then
  shift
  command -v valgrind >/dev/null || { echo "valgrind is not installed: skipped"; exit 77; }
  # lumo is run from a copy that any user may run: a test may run it as another user, who
  # need not reach the build (a checkout in a folder that only its owner may enter).
  copies=$(mktemp -d) && chmod 755 "$copies" && cp "$LUMO" "$copies/lumo" || exit 98
  LUMO_REAL=$copies/lumo LUMO=$(realpath "$0") "$@"
  status=$?
  rm -rf "$copies"
  exit "$status"
fi
log=$(mktemp) || exit 98
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --log-file="$log" "$LUMO_REAL" "$@"
status=$?
# "total heap usage: 1 allocs, 0 frees, 64,512 bytes allocated": the text buffer and nothing else.
usage=$(sed -n 's/.*total heap usage: \([0-9,]*\) allocs, [0-9,]* frees, \([0-9,]*\) bytes allocated.*/\1 \2/p' "$log")
case "$usage" in
  "0 0" | "1 64,512") ;;
  *) echo "memcheck: more than the text buffer was allocated: $usage" >&2; status=99 ;;
esac
[ "$status" = 99 ] && cat "$log" >&2
rm -f "$log"
exit "$status"
