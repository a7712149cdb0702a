#!/usr/bin/env bash
# lumo on real 80x25 terminals, tmux and GNU screen: each scene's file viewed and its keys
# typed, then the screen and the cursor compared with what the model of an 80x25 terminal
# shows after lumo's expected bytes (written by case_files, from the end-to-end cases).
# GNU screen runs attached inside an 80x25 tmux window (a detached one is always 80x24); its
# picture is its own hardcopy, its cursor the window's. In the resize scenes the test resizes
# the tmux window, and GNU screen inside it follows.
# usage: run.sh LUMO SCREEN_SCENES   (LUMO_SCENES="name ..." runs only those)
set -u
lumo=$1 case_files=$2
if ! command -v tmux >/dev/null; then
  echo "tmux is missing: the screen tests are skipped"
  exit 77
fi
# The system calls lumo waits for a key in, read and pselect6, by their numbers here.
case $(uname -m) in
  x86_64) key_waits=" 0 270 " ;;
  aarch64) key_waits=" 63 72 " ;;
  *)
    echo "the numbers of read and pselect6 on $(uname -m) are not known here: the screen tests are skipped"
    exit 77 ;;
esac
work=$(mktemp -d)
runs=0
# The scene's lumo, what it had read when it first waited for a key, and the keys typed since.
lumo_pid="" lumo_read=0 keys_typed=0
socket=""
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
printf 'set -g status off\nset -g default-terminal screen\n' > "$work/tmux.conf"
"$case_files" scenes "$work" || exit 1
failures=0

# The cursor of the tmux window. After a byte in the last column tmux counts it one column
# further on, 80, while it shows it in the last column, where the model has it.
cursor() {
  tmux -L "$socket" display -p 'cursor #{cursor_x} #{cursor_y}' 2>/dev/null | sed 's/^cursor 80 /cursor 79 /'
}

# The tmux picture: the rows as shown, then the cursor.
tmux_picture() {
  tmux -L "$socket" capture-pane -p 2>/dev/null
  cursor
}

# The GNU screen picture: its hardcopy's rows, as many as the window has, without trailing
# blanks, then the cursor.
screen_picture() {
  local rows
  rows=$(tmux -L "$socket" display -p '#{window_height}' 2>/dev/null)
  rm -f "$work/hardcopy"
  screen -S "$socket" -X hardcopy "$work/hardcopy" 2>/dev/null
  for _ in $(seq 20); do [ -s "$work/hardcopy" ] && break; sleep 0.02; done
  { cat "$work/hardcopy" 2>/dev/null; yes '' | head -"${rows:-25}"; } | head -"${rows:-25}" | sed 's/ *$//'
  cursor
}

# The lumo that the tmux window runs, found among the window's processes (for GNU screen,
# below its server), or nothing.
find_lumo() {
  local program pids pid
  program=$(readlink -f "$lumo")
  pids=$(tmux -L "$socket" display -p '#{pane_pid}' 2>/dev/null)
  while [ -n "$pids" ]; do
    for pid in $pids; do
      [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && echo "$pid" && return
    done
    # shellcheck disable=SC2086  # the pids, one word each
    pids=$(pgrep -d ' ' -P "$(echo $pids | tr ' ' ',')")
  done
}

# The bytes lumo has read so far, its file's and its keys', or nothing once it has ended.
bytes_read() {
  sed -n 's/^rchar: //p' "/proc/$lumo_pid/io" 2>/dev/null
}

# True while lumo is blocked waiting for a key.
waits_for_a_key() {
  local call
  call=$(cut -d ' ' -f 1 "/proc/$lumo_pid/syscall" 2>/dev/null) || return 1
  [ -n "$call" ] && [[ "$key_waits" == *" $call "* ]]
}

# Waits (a few seconds at most) until lumo, once it has drawn its first page, waits for its
# first key, and notes how much it has read by then.
find_key_wait() {
  local found=""
  for _ in $(seq 100); do
    if [ -z "$found" ]; then
      found=$(find_lumo)
      lumo_pid=$found
    fi
    if [ -n "$found" ] && waits_for_a_key; then
      lumo_read=$(bytes_read)
      keys_typed=0
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# True once nothing lumo still has to do can change the picture: it has ended, or it has read
# every key typed and waits for the next.
lumo_is_done() {
  local read
  read=$(bytes_read)
  [ -z "$read" ] && return 0
  [ "$read" -eq $((lumo_read + keys_typed)) ] && waits_for_a_key
}

# Waits (a few seconds at most) until lumo is done with the keys and the picture is the
# expected one; with "any", until the terminal shows anything at all.
wait_for() {
  local picture=$1 expected=$2
  for _ in $(seq 100); do
    if [ "$expected" = any ]; then
      tmux_picture | head -25 | grep -q . && return 0
    elif lumo_is_done && diff -q <($picture) "$expected" >/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Sends the scene's keys, one byte each: to tmux as hexadecimal codes, to GNU screen as
# octal escapes of its stuff command.
type_keys() {
  local terminal=$1 keys=$2
  [ -s "$keys" ] || return 0
  keys_typed=$((keys_typed + $(wc -c <"$keys")))
  if [ "$terminal" = tmux ]; then
    # shellcheck disable=SC2046
    tmux -L "$socket" send-keys -H $(od -An -v -tx1 "$keys")
  else
    local line  # one stuff command for every 16 keys: one of 209 keys delivered none
    od -An -v -to1 "$keys" | while read -r line; do
      # shellcheck disable=SC2086  # the octal codes, one word each
      screen -S "$socket" -X stuff "$(printf '\\%s' $line)"
    done
  fi
}

# Starts lumo on the scene's file in a new 80x25 terminal, tmux or GNU screen inside tmux, and
# sets picture to the function that prints that terminal's picture.
start_terminal() {
  local terminal=$1 name=$2 locale=$3
  runs=$((runs + 1))
  socket="lumo-screens-$$-$runs"  # a server of its own: a dying one cannot take it along
  local run="env LC_ALL=$locale $lumo $work/$name.txt; sleep 60"
  picture=tmux_picture
  if [ "$terminal" = screen ]; then
    local utf8=on
    [ "$locale" = C ] && utf8=off
    printf 'startup_message off\nmsgwait 0\nvbell off\ndefutf8 %s\n' "$utf8" > "$work/screenrc.$runs"
    run="env LC_ALL=$locale screen -S $socket -c $work/screenrc.$runs sh -c '$run'"
    picture=screen_picture
  fi
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 "$run"
}

# Ends the terminal that start_terminal started.
end_terminal() {
  [ "$1" = screen ] && screen -S "$socket" -X quit 2>/dev/null
  tmux -L "$socket" kill-server 2>/dev/null
}

# Runs one scene on one terminal: tmux, or GNU screen inside tmux.
scene() {
  local terminal=$1 name=$2 locale=$3
  start_terminal "$terminal" "$name" "$locale"
  wait_for tmux_picture any
  find_key_wait
  type_keys "$terminal" "$work/$name.keys"
  if wait_for "$picture" "$work/$name.screen"; then
    echo "ok: $name on $terminal"
  else
    echo "FAILED: $name on $terminal (shown, then expected)"
    diff <($picture) "$work/$name.screen" | head -30
    failures=$((failures + 1))
  fi
  end_terminal "$terminal"
}

# A resize scene: the first page at 80x25; the tmux window shrunk to the scene's size (GNU
# screen inside it follows), where lumo shows the size message alone and takes the keys unseen;
# then grown back to 80x25 with the scrollback cleared, so that only lumo's page drawn afresh
# can fill the screen. Each step's picture is waited for before the next, with every key read.
resize_scene() {
  local terminal=$1 name=$2 locale=$3 columns=$4 rows=$5 failed=""
  start_terminal "$terminal" "$name" "$locale"
  if ! find_key_wait || ! wait_for "$picture" "$work/$name.first"; then
    failed=first
  else
    tmux -L "$socket" resize-window -x "$columns" -y "$rows"
    if ! wait_for "$picture" "$work/$name.small"; then
      failed=small
    elif ! type_keys "$terminal" "$work/$name.keys" || ! wait_for "$picture" "$work/$name.small"; then
      failed=small
    else
      tmux -L "$socket" clear-history
      [ "$terminal" = screen ] && screen -S "$socket" -X scrollback 0
      tmux -L "$socket" resize-window -x 80 -y 25
      wait_for "$picture" "$work/$name.screen" || failed=screen
    fi
  fi
  if [ -z "$failed" ]; then
    echo "ok: $name on $terminal"
  else
    echo "FAILED: $name on $terminal, at $name.$failed (shown, then expected)"
    diff <($picture) "$work/$name.$failed" 2>/dev/null | head -30
    failures=$((failures + 1))
  fi
  end_terminal "$terminal"
}

terminals=(tmux)
if command -v screen >/dev/null; then
  terminals+=(screen)
else
  echo "GNU screen is missing: its scenes are skipped (apt-get install screen)"
fi
while read -r name locale; do
  [ -n "${LUMO_SCENES:-}" ] && [[ " $LUMO_SCENES " != *" $name "* ]] && continue
  for terminal in "${terminals[@]}"; do
    scene "$terminal" "$name" "$locale"
  done
done < "$work/scenes"
while read -r name locale columns rows; do
  [ -n "${LUMO_SCENES:-}" ] && [[ " $LUMO_SCENES " != *" $name "* ]] && continue
  for terminal in "${terminals[@]}"; do
    resize_scene "$terminal" "$name" "$locale" "$columns" "$rows"
  done
done < "$work/resizes"

[ "$failures" -eq 0 ]
