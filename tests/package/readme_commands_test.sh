#!/bin/sh
# The README's commands as a newcomer runs them, in the README's order, on a fresh copy of the
# checkout: the set-up command, without its package step, in a real 80x25 tmux window, must
# build lumo alone and show the README's picture; Ctrl-C then ends it with status 0. The
# install and the uninstall must then work on what the set-up built, run without sudo into a
# DESTDIR: the one puts lumo, its man page and its documents, the other removes every file
# and lumo's own folder and names the folders it leaves, the only ones left. The test command
# must then build the rest and run the tests; its ctest runs the unit level only (a ctest
# first on PATH adds -L unit), since the whole suite would run this test again inside itself.
# Usage: readme_commands_test.sh SOURCE_DIR
set -eu
source=$1

for tool in tmux git; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (apt-get install $tool)"
        exit 77
    fi
done
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    echo "SKIPPED: $source is not a git checkout, so there is no fresh copy of it to make"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-readme-commands-XXXXXX")
printf 'set -g status off\n' >"$work/tmux.conf"
run_tmux() { tmux -S "$work/socket" -f "$work/tmux.conf" "$@"; }
# shellcheck disable=SC2317  # run by the trap below, which shellcheck does not follow
cleanup() {
    run_tmux kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/package/compare.sh
. "$(dirname "$0")/compare.sh"

# The command in the indented block after the README's marker line MARKER, its lines joined.
readme_command() {
    awk -v marker="<!-- $1:" 'index($0, marker) == 1 { inside = 1; next }
        inside && /^    / { sub(/^    /, ""); printf "%s\n", $0; next }
        inside { exit }' "$source/README.md"
}
setup=$(readme_command set-up)
install=$(readme_command install)
tests=$(readme_command test)
if [ -z "$setup" ] || [ -z "$install" ] || [ -z "$tests" ]; then
    echo "FAILED: README.md has no set-up, install or test command"
    exit 1
fi
# The package step is the first: "$(command -v sudo) sh -c '...' &&", which needs root.
package_step="\$(command -v sudo) sh -c 'apt-get update && apt-get install -y "
case $setup in
"$package_step"*) ;;
*) echo "FAILED: the set-up command does not start with its package step:"; echo "$setup"; exit 1 ;;
esac
build_and_view=$(printf '%s\n' "$setup" | sed "1s/^[^']*'[^']*' &&\$//")
case $build_and_view in
*apt-get*) echo "FAILED: the package step was not cut off: $build_and_view"; exit 1 ;;
esac

# A fresh copy: the checkout's files as they are, without its build folders.
mkdir "$work/clone"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar cf - --no-recursion) | (cd "$work/clone" && tar xf -)

# The README's picture: the lines between the fence after the screen marker and the next fence.
awk '/^<!-- screen:/ { marked = 1; next }
     marked && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source/README.md" >"$work/picture"

# The set-up in the window as typed at a shell's prompt; its exit status is kept in a file.
printf '%s\n' "cd '$work/clone'" "$build_and_view" >"$work/setup.sh"
run_tmux new-session -d -x 80 -y 25 "sh '$work/setup.sh'; echo \$? >'$work/setup.status'; sleep 600"

# Waits until the command CONDITION holds, for at most SECONDS; false if it never does.
wait_for() {
    seconds=$1
    shift
    deadline=$(($(date +%s) + seconds))
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
# The window shows the README's picture, the cursor in the top-left cell; or the set-up ended.
page_or_end() {
    [ -f "$work/setup.status" ] && return 0
    [ "$(run_tmux display-message -p '#{cursor_x},#{cursor_y}')" = 0,0 ] || return 1
    run_tmux capture-pane -p >"$work/window"
    cmp -s "$work/window" "$work/picture"
}
if ! wait_for 300 page_or_end || [ -f "$work/setup.status" ]; then
    echo "FAILED: the set-up command did not show the README's picture; the window:"
    run_tmux capture-pane -p -S -50
    exit 1
fi
run_tmux send-keys C-c
wait_for 30 test -s "$work/setup.status" || { echo "FAILED: lumo did not end after Ctrl-C"; exit 1; }
same "the set-up command's exit status after Ctrl-C" 0 "$(cat "$work/setup.status")"

# It built lumo alone: no program in the build folder but lumo (CMake's own checks aside).
same "the programs the set-up command built" "build/lumo" \
    "$(cd "$work/clone" && find build -path build/CMakeFiles -prune -o -type f -perm -u+x -print | sort)"

# The install block, each line run as root would, without sudo and its comment, into a DESTDIR.
# Prints what the install put, then the uninstall's last line and what was left after it.
root=$work/root
install_and_uninstall() {
    first=1
    printf '%s\n' "$install" | sed 's/^sudo //; s/  *#.*$//' | while IFS= read -r command; do
        (cd "$work/clone" && DESTDIR=$root sh -c "$command") >"$work/install.log" 2>&1 ||
            { cat "$work/install.log"; echo "FAILED: $command"; return 1; }
        if [ "$first" = 1 ]; then
            (cd "$root" && find . -type f | sort)
            first=0
        fi
    done || return 1
    tail -n 1 "$work/install.log"
    (cd "$root" && find . | sort)
}
prefix=./usr/local
same "what the README's install put, the uninstall said and left" "$prefix/bin/lumo
$prefix/share/doc/lumo/CHANGELOG.md
$prefix/share/doc/lumo/LICENSE
$prefix/share/doc/lumo/README.md
$prefix/share/man/man1/lumo.1.gz
-- left in place, for other programs' files: $root/usr/local/bin $root/usr/local/share/doc $root/usr/local/share/man/man1
.
./usr
$prefix
$prefix/bin
$prefix/share
$prefix/share/doc
$prefix/share/man
$prefix/share/man/man1" "$(install_and_uninstall)"

# The test command builds the rest and runs the tests (the unit level, see above).
real_ctest=$(command -v ctest)
mkdir "$work/bin"
printf '#!/bin/sh\nexec "%s" "$@" -L unit\n' "$real_ctest" >"$work/bin/ctest"
chmod +x "$work/bin/ctest"
if ! (cd "$work/clone" && PATH="$work/bin:$PATH" sh -c "$tests") >"$work/tests.log" 2>&1; then
    tail -n 40 "$work/tests.log"
    echo "FAILED: the README's test command, above"
    exit 1
fi
grep -q '^100% tests passed' "$work/tests.log" || { tail -n 20 "$work/tests.log"; echo "FAILED: no tests ran"; exit 1; }
[ -x "$work/clone/build/tests/e2e/e2e_tests" ] || { echo "FAILED: the test command did not build the tests"; exit 1; }
echo "the set-up command built lumo alone and showed the picture; the test command built the rest and passed"
