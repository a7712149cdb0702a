#!/usr/bin/env bash
# lumo in a real 80x25 tmux window: keys sent with send-keys, then the screen and the cursor
# compared with the expected screens beside this script.
# usage: run.sh LUMO
set -u
lumo=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v tmux >/dev/null; then
  echo "tmux is missing: the screen tests are skipped"
  exit 77
fi
work=$(mktemp -d)
scenes=0
socket=""
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
printf 'set -g status off\nset -g default-terminal screen\n' > "$work/tmux.conf"

# The files viewed: 40 numbered lines, 30 lines of 125 columns, 10 numbered lines.
for i in $(seq 0 39); do printf 'line %02d of the numbered file\n' "$i"; done > "$work/numbered"
for i in $(seq 0 29); do
  printf '%02d:' "$i"
  for j in $(seq 3 124); do printf "\\x$(printf %x $((65 + (i + j) % 26)))"; done
  printf '\n'
done > "$work/wide"
for i in $(seq 0 9); do printf 'short %d\n' "$i"; done > "$work/short"

failures=0

# Runs one scene: the file, the keys as send-keys words (KEY*N repeats), the expected screen
# file and cursor "x,y".
scene() {
  local name=$1 file=$2 keys=$3 cursor=$4
  scenes=$((scenes + 1))
  socket="lumo-screens-$$-$scenes"  # a server of its own: a dying one cannot take it along
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 "$lumo $work/$file; sleep 60"
  wait_for "$here/$5" "$cursor" first-page-only >/dev/null
  local word key count
  for word in $keys; do
    key=${word%\**}; count=1
    [ "$key" != "$word" ] && count=${word##*\*}
    for _ in $(seq "$count"); do tmux -L "$socket" send-keys "$key"; done
  done
  if wait_for "$here/$5" "$cursor"; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    diff <(tmux -L "$socket" capture-pane -p) "$here/$5" | head -20
    echo "cursor: $(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}'), expected $cursor"
    failures=$((failures + 1))
  fi
  tmux -L "$socket" kill-server 2>/dev/null
}

# Waits (a few seconds at most) until the pane shows the expected screen and cursor.
wait_for() {
  local expected=$1 cursor=$2 mode=${3:-}
  for _ in $(seq 100); do
    if [ "$mode" = first-page-only ]; then
      tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q . && return 0
    elif diff -q <(tmux -L "$socket" capture-pane -p) "$expected" >/dev/null &&
         [ "$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')" = "$cursor" ]; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

scene "first page" numbered "" 0,0 first.screen
scene "scrolled down" numbered "C-x*26" 0,24 down.screen
scene "scrolled right" wide "C-d*84" 79,0 right.screen
scene "past the end of the text" short "C-x*25" 0,24 pastend.screen
scene "typed keys" numbered "C-x*2 C-d*3 h i Escape Tab C-a" 12,2 typed.screen

[ "$failures" -eq 0 ]
