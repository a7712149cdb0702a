#!/bin/sh
# Valgrind's memcheck under the end-to-end tests.
#   memcheck.sh tests BINARY [ARGS]: runs a test binary with every lumo it starts going
#     through this script; exits 77 (skipped) where valgrind is missing.
#   memcheck.sh ARGS (as LUMO): runs the real lumo ($LUMO_REAL) under memcheck and ends with
#     status 99 on any memory error, or when anything but the one text buffer is kept.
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
# "in use at exit: 64,512 bytes in 1 blocks": the text buffer is the one block kept, and the
# only one taken in any locale (lumo loads no locale and uses no stdio, so the C library takes
# none of its own); none at all when lumo ends before it loads the file, as on a usage error.
usage=$(sed -n 's/.*in use at exit: \([0-9,]*\) bytes in \([0-9,]*\) blocks.*/\2 \1/p' "$log")
case "$usage" in
  "0 0" | "1 64,512") ;;
  *) echo "memcheck: more than the text buffer was kept: $usage" >&2; status=99 ;;
esac
[ "$status" = 99 ] && cat "$log" >&2
rm -f "$log"
exit "$status"
