#!/usr/bin/env bash
# lumo.exe under wine, in the steps that CTest runs as a fixture around two tests:
#   wine.sh start WORK SOURCE                 cross-builds lumo.exe and its release archive,
#                                             makes the prefix, starts the one wine server
#   wine.sh cases WORK CASE_FILES SAME_BYTES  every end-to-end case with keys and output
#                                             redirected, its output and exit status compared
#                                             byte for byte with the case table's
#   wine.sh consoles WORK CASE_FILES          the console scenes in wine's own console under
#                                             a private X server, typed and read back by
#                                             console_host, compared whole with the model
#   wine.sh events WORK EVENTS SAME_BYTES     key events typed into wine's own console, lumo's
#                                             output to a file compared byte for byte with
#                                             its output for the codes DOS gives for them
#   wine.sh reference WORK LUMO.COM DOSBOX.SH KEYS
#                                             real X key events typed by xdotool into DOSBox's
#                                             window running lumo.com and into wine's console
#                                             window running lumo.exe: the codes of each key
#                                             compared
#   wine.sh console WORK SCREEN               keys typed into wine's console in an 80x25 tmux
#                                             window, the screen compared with SCREEN
#   wine.sh run WORK COMMAND...               runs the command with the server and the X
#                                             server that start left (for the benchmarks)
#   wine.sh stop WORK                         ends the server
set -u
step=$1 work=$2
exe=$work/build/lumo.exe
started=$(date +%s%N)

# Skips the step, saying why, when a tool it needs is missing.
need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing: the wine tests are skipped (Debian: apt-get install wine g++-mingw-w64-x86-64 xvfb tmux)"
      exit 77
    fi
  done
}

# Wine quiet and on its own: a private prefix and home, no add-on installers, and windows only
# on the private X server that the start step leaves running (wine's desktop takes the display
# of whichever program starts it, so every step has the same one).
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -s "$work/xvfb.display" ]; then
  DISPLAY=:$(cat "$work/xvfb.display")
  export DISPLAY
fi

# Starts a private X server for the console windows, on a display number it picks itself, and
# leaves it to the stop step; without Xvfb the console scenes are skipped.
start_x() {
  local display=$work/display.$$
  rm -f "$display"
  command -v Xvfb >/dev/null || return 0
  mkfifo "$display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display" </dev/null >"$work/xvfb.log" 2>&1 &
  echo $! >"$work/xvfb.pid"
  local number
  if ! read -r -t 30 number <"$display"; then
    cat "$work/xvfb.log"
    echo "FAILED: Xvfb did not start"
    exit 1
  fi
  rm -f "$display"
  echo "$number" >"$work/xvfb.display"
  export DISPLAY=:$number
}

# The time the step took, for the log.
took() {
  echo "$1 in $((($(date +%s%N) - started) / 1000000)) ms"
}

# Cross-builds lumo.exe and starts one persistent server for all runs, so that no launch waits
# for the last one's server to exit; a new prefix is made on the first run.
start() {
  local source=$1
  need wine wineserver x86_64-w64-mingw32-g++
  mkdir -p "$work" "$HOME"
  if ! { cmake -S "$source" -B "$work/build" --toolchain "$source/cmake/mingw-w64.cmake" &&
         cmake --build "$work/build" --target package console_host; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAILED: the cross-build"
    exit 1
  fi
  echo "lumo.exe: $(stat -c %s "$exe") bytes"
  stop  # what a run that never reached its stop step left running
  start_x
  # Every wine program started here outlives this step: none may hold CTest's output open.
  # A new prefix is made by wineboot with a server that wine starts by itself; that one must
  # have ended before the persistent one can start. It would not do for the tests: it shuts
  # down as soon as no wine program runs, between two scenes, and kills with status 1
  # whatever is attached to it by then.
  if [ ! -f "$WINEPREFIX/system.reg" ] &&
     ! { timeout 300 wineboot -i && timeout 60 wineserver -w; } </dev/null >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    echo "FAILED: wineboot could not make the prefix"
    exit 1
  fi
  if ! wineserver -p </dev/null >/dev/null 2>"$work/wineserver.log"; then
    cat "$work/wineserver.log"
    echo "FAILED: the persistent wine server did not start"
    exit 1
  fi
  took "built and started"
}

# Runs every case written by case_files and compares output and status with the expected;
# then the case without keys once more with standard input closed: the same page, but the key
# read fails, and that ends lumo with status 1 where the end of the keys gives 0.
cases() {
  local case_files=$1
  same_bytes=$2 cases=$work/cases failures=0
  need wine
  rm -rf "$cases" && mkdir -p "$cases/FOLDER"
  "$case_files" wine "$cases" || { echo "FAILED: case_files"; exit 1; }
  local name status large
  while read -r name status large; do
    run_case "$name" "$status" "large: $large" <"$cases/$name.KEY"
  done <"$cases/CASES.LST"
  run_case FULL80 1 "standard input closed" <&-
  took "$failures failed"
  [ "$failures" -eq 0 ]
}

# Runs case NAME on this standard input and compares its output and exit status with the
# expected STATUS; NOTE goes into the report, and a failure into the count.
run_case() {
  local name=$1 status=$2 note=$3 argv got
  mapfile -t argv <"$cases/$name.ARG"
  (cd "$cases" && timeout 60 wine "$exe" "${argv[@]}" >"$name.OUT" 2>"$name.ERR")
  got=$?
  if "$same_bytes" "$cases/$name.EXP" "$cases/$name.OUT" >"$cases/$name.DIF" && [ "$got" -eq "$status" ]; then
    echo "ok: $name ($note)"
  else
    echo "FAILED: $name ($note), exit status $got, expected $status"
    cat "$cases/$name.DIF" "$cases/$name.ERR"
    failures=$((failures + 1))
  fi
}

# Runs lumo.exe in wine's own console for every console scene: console_host sizes the window,
# types the keys, resizes the window where the scene says so and prints the window; the
# picture is compared with the model's, the exit status with lumo's expected one, or with the
# host's 10 for lumo still waiting for keys. After a scene's last resize with no key ("quiet")
# the host waits for the model's picture, to its deadline, before it prints the window.
consoles() {
  local case_files=$1 folder=$work/consoles
  need wine Xvfb
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X server was started: the console scenes are skipped (Debian: apt-get install xvfb)"
    exit 77
  fi
  rm -rf "$folder" && mkdir -p "$folder"
  "$case_files" consoles "$folder" || { echo "FAILED: case_files"; exit 1; }
  cp "$exe" "$work/build/console_host.exe" "$folder/"
  local failures=0 scene size window resizes ending options want resize
  while read -r scene size window resizes ending; do
    options=(--size "$size")
    [ "$window" = held ] && options+=(--held)
    if [ "$resizes" != - ]; then
      for resize in ${resizes//,/ }; do
        case $resize in
          +*) options+=(--keys "${resize#+}") ;;
          quiet) options+=(--until "$scene.screen") ;;
          *) options+=(--resize "$resize") ;;
        esac
      done
    fi
    want=$ending
    [ "$ending" = waits ] && want=10
    console_scene "$scene" "$scene" "$want" "${options[@]}"
  done <"$folder/consoles"
  # A scene whose window the user scrolls up the buffer between two keys, its keys all typed
  # on the top row, which a window left scrolled would still show (the console would not move
  # it back to the cursor): lumo puts the window back.
  console_scene scrolled c1pairs 10 --held --scroll "1,5"
  code_pages "$folder" || failures=$((failures + 1))
  took "$failures failed"
  [ "$failures" -eq 0 ]
}

# Runs lumo.exe on SCENE's file and keys in wine's console, console_host given the options,
# and compares the window it prints (kept as SHOWN.shown, the host's errors as SHOWN.err) with
# SCENE.screen and the exit status with WANT; a failure shows the difference and is counted.
console_scene() {
  local shown=$1 scene=$2 want=$3 got
  shift 3
  (cd "$folder" && timeout 120 wine console_host.exe "$@" "$scene.keys" lumo.exe "$scene.txt" \
    >"$shown.shown" 2>"$shown.err")
  got=$?
  if diff -q "$folder/$shown.shown" "$folder/$scene.screen" >/dev/null && [ "$got" -eq "$want" ]; then
    echo "ok: $scene ($*)"
  else
    echo "FAILED: $scene ($*), exit status $got, expected $want (shown, then expected)"
    diff "$folder/$shown.shown" "$folder/$scene.screen" | head -30
    cat "$folder/$shown.err"
    failures=$((failures + 1))
  fi
}

# A file in each code page (and 932 where wine has it) on a console in that code page: the
# window lumo draws compared with what the same console shows for the same bytes, each line
# cut to the window's width, written to it with WriteConsoleA.
code_pages() {
  local folder=$1 page failures=0
  : >"$folder/none.keys"
  for page in 437 850 1252 65001 932; do
    code_page_text "$page" >"$folder/cp$page.txt"
    if ! (cd "$folder" && timeout 60 wine console_host.exe --code-page "$page" --written \
            "cp$page.txt" >"cp$page.screen" 2>"cp$page.err") &&
       [ "$page" = 932 ] && grep -q "no code page" "$folder/cp$page.err"; then
      echo "skipped: code page 932, which this wine lacks"
      continue
    fi
    (cd "$folder" && timeout 60 wine console_host.exe --code-page "$page" none.keys lumo.exe \
      "cp$page.txt" >"cp$page.shown" 2>>"cp$page.err")
    if [ $? -eq 10 ] && diff -q "$folder/cp$page.shown" "$folder/cp$page.screen" >/dev/null; then
      echo "ok: code page $page"
    else
      echo "FAILED: code page $page (shown, then what the console shows for the bytes)"
      diff "$folder/cp$page.shown" "$folder/cp$page.screen" | head -30
      cat "$folder/cp$page.err"
      failures=$((failures + 1))
    fi
  done
  [ "$failures" -eq 0 ]
}

# A text in the code page, lines of its letters first, then numbered lines to fill the page.
code_page_text() {
  case $1 in
    437 | 850) printf 'Gr\x81\xe1e caf\x82 \xc9\xcd\xcd\xbb \xb0\xb1\xb2 \x9b\x9c\x9d\n'
               printf 'bytes 80-cf: '; printf '%b' "$(printf '\\x%x' $(seq 128 207))"; printf '\n' ;;
    1252) printf 'Gr\xfc\xdfe caf\xe9 \x80 \x85 \x99 \xa9\n'
          printf 'bytes 80-cf: '; printf '%b' "$(printf '\\x%x' $(seq 128 207))"; printf '\n' ;;
    65001) printf 'Gr\xc3\xbc\xc3\x9fe caf\xc3\xa9, the euro \xe2\x82\xac, a face \xf0\x9f\x98\x80\n'
           printf 'a lone byte \xff, a cut sequence \xe2\x82, then text\n'
           printf '%079d\xc3\xa9 a letter across the edge\n' 0 ;;
    932) printf '\x93\xfa\x96\x7b\x8c\xea, kana \xb1\xb2\xb3, then text\n'
         printf '%079d\x93\xfa across the edge\n' 0 ;;
  esac
  for i in $(seq 1 30); do printf 'line %d of the file\n' "$i"; done
}

# Types the key events of the EVENTS file into lumo.exe in wine's own console, its output
# going to a file, and compares that with lumo.exe's output for the codes that the file says
# DOS gives for them, read from a pipe: the same bytes when each event gave those codes.
events() {
  local events=$1 same_bytes=$2 folder=$work/events codes code got
  need wine Xvfb
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X server was started: the key events are skipped (Debian: apt-get install xvfb)"
    exit 77
  fi
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$exe" "$work/build/console_host.exe" "$folder/"
  cp "$events" "$folder/keys.events"
  printf 'the keys, typed and shown\n' >"$folder/keys.txt"
  codes=$(sed -n 's/^[^#]*= *//p' "$events")
  for code in $codes; do printf '%b' "\\x$code"; done >"$folder/keys.codes"
  (cd "$folder" && timeout 60 wine lumo.exe keys.txt <keys.codes >expected.out 2>expected.err)
  (cd "$folder" && timeout 120 wine console_host.exe --events --output typed.out keys.events \
    lumo.exe keys.txt >shown 2>err)
  got=$?
  if "$same_bytes" "$folder/expected.out" "$folder/typed.out" && [ "$got" -eq 0 ]; then
    took "ok: $(wc -l <"$events") key events"
  else
    echo "FAILED: the key events, exit status $got, expected 0"
    cat "$folder/err"
    exit 1
  fi
}

# The reference: each key of the KEYS file typed as a real X key event (xdotool, on the X
# server that start left) into DOSBox's own window running lumo.com, whose keyboard is the PC
# BIOS's, and into wine's console window running lumo.exe, each key followed by Ctrl-C, one run
# of lumo a key, its output going to a file; the two outputs of each key compared.
reference() {
  local com=$1 dosbox_sh=$2 keys=$3 folder=$work/reference failures=0 i side program
  need wine dosbox xdotool Xvfb
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X server was started: the reference is skipped (Debian: apt-get install xvfb)"
    exit 77
  fi
  rm -rf "$folder" && mkdir -p "$folder/dos" "$folder/win"
  mapfile -t typed < <(grep -v '^#' "$keys")
  cp "$com" "$folder/dos/LUMO.COM"
  cp "$exe" "$work/build/console_host.exe" "$folder/win/"
  : >"$folder/win/none"
  for side in dos win; do
    program=LUMO.COM
    [ "$side" = win ] && program=LUMO.EXE
    printf 'keys\r\n' >"$folder/$side/KEYS.TXT"
    { printf '@ECHO OFF\r\nECHO.>D0.TXT\r\n'
      for i in "${!typed[@]}"; do
        printf '%s KEYS.TXT >O%d.TXT\r\nECHO.>D%d.TXT\r\n' "$program" $((i + 1)) $((i + 1))
      done
    } >"$folder/$side/RUN.BAT"
  done
  # Each side ends once its keys are typed; where they cannot be, it is ended then.
  SDL_VIDEODRIVER=x11 sh "$dosbox_sh" "$folder/dos" 300 &
  local dosbox=$!
  type_keys "$folder/dos" DOSBox marker || { failures=1; kill "$dosbox"; }
  wait "$dosbox"
  (cd "$folder/win" && exec timeout 300 wine console_host.exe --keyboard none cmd /c RUN.BAT \
    >shown 2>err) &
  local host=$!
  type_keys "$folder/win" 'reference.win.console_host' started || { failures=1; kill "$host"; }
  wait "$host" || { echo "FAILED: console_host, status $?"; cat "$folder/win/err"; failures=1; }
  for i in "${!typed[@]}"; do
    if cmp -s "$folder/dos/O$((i + 1)).TXT" "$folder/win/O$((i + 1)).TXT"; then
      echo "ok: ${typed[$i]}: $(codes_typed "$folder/dos/O$((i + 1)).TXT")"
    else
      echo "FAILED: ${typed[$i]}: DOS $(codes_typed "$folder/dos/O$((i + 1)).TXT"), Windows $(codes_typed "$folder/win/O$((i + 1)).TXT")"
      failures=$((failures + 1))
    fi
  done
  took "$failures failed"
  [ "$failures" -eq 0 ]
}

# Types each key of the list and a Ctrl-C into the window whose name matches NAME, given the
# keyboard's focus before each key (a window that wine maps may take it), each once lumo is ready
# for it: when the run before has left its done marker (DOS, where the keys wait in the BIOS),
# or when this run's lumo has written its page and so has taken the console (Windows, where a
# Ctrl-C before that is a signal). A line of one word is a key's name; a line of several is
# xdotool's own commands ("keydown alt key KP_1 KP_3 KP_0 keyup alt").
type_keys() {
  local folder=$1 name=$2 ready=$3 window i keys
  if ! window=$(timeout 60 xdotool search --sync --onlyvisible --name "$name" | head -1) ||
     [ -z "$window" ]; then
    echo "FAILED: no window named $name"
    return 1
  fi
  for i in "${!typed[@]}"; do
    if [ "$ready" = marker ]; then
      within_10s test -e "$folder/D$i.TXT"
    else
      within_10s test -s "$folder/O$((i + 1)).TXT"
    fi || { echo "FAILED: lumo was not ready for ${typed[$i]}"; return 1; }
    read -ra keys <<<"${typed[$i]}"
    [ ${#keys[@]} -eq 1 ] && keys=(key "${keys[0]}")
    xdotool windowfocus --sync "$window" "${keys[@]}" key ctrl+c
  done
}

# The codes a run of lumo echoed: its output after the first page's last cursor position.
codes_typed() {
  sed -n '$p' "$1" | sed 's/.*\x1b\[01;01H//' | tr -c '[:print:]' '.'
}

# Types keys into lumo.exe on wine's console on a tty, in a tmux window: wine turns the
# terminal's sequences for Up, F1 and Alt-X, its Escape and its Ctrl-C into the console's key
# events and signals itself, and shows the console's cells on the terminal.
console() {
  expected=$1 socket=lumo-wine-$$
  local folder=$work/console key
  need wine tmux
  rm -rf "$folder" && mkdir -p "$folder"
  for i in $(seq 0 39); do printf 'line %d of the file\n' "$i"; done >"$folder/NUM.TXT"
  printf 'set -g status off\nset -g default-terminal screen\n' >"$folder/tmux.conf"
  trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
  tmux -L "$socket" -f "$folder/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$folder' && wine '$exe' NUM.TXT; echo \$? >status; sleep 60"
  # The keys wait for the first page, so that none comes before lumo has taken the console.
  within_10s first_page_drawn || { echo "FAILED: no first page"; show_pane; exit 1; }
  for key in $(printf 'C-x %.0s' $(seq 25)) C-d C-d C-d Up F1 M-x Tab b C-a Escape; do
    tmux -L "$socket" send-keys "$key"
  done
  # Wine's console on a terminal makes Ctrl-C a signal and drops the keys not yet read: it is
  # typed once lumo has shown the last key before it.
  within_10s escape_shown || { echo "FAILED: the keys before Ctrl-C were not shown"; show_pane; exit 1; }
  tmux -L "$socket" send-keys C-c
  if within_10s final_screen; then
    took "ok: scrolled and typed"
  else
    echo "FAILED: the screen after the keys"
    diff <(tmux -L "$socket" capture-pane -p) "$expected"
    show_pane
    exit 1
  fi
}

# Waits up to ten seconds until the check succeeds.
within_10s() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# The first page is drawn down to the bottom row.
first_page_drawn() {
  tmux -L "$socket" capture-pane -p | grep -q '^line 24 of the file$'
}

# Escape, the last key before Ctrl-C, is shown on the bottom row.
escape_shown() {
  tmux -L "$socket" capture-pane -p | tail -n 1 | grep -qF '<1B>'
}

# The page scrolled by one line, the keys shown on the bottom row, the last two over the
# cell that Ctrl-A moved back to: Up, F1 and Alt-X came as 0 and their scan codes, Escape as
# 1B; the Ctrl-C that wine's console sends as a signal was shown and ended lumo with status 0.
final_screen() {
  diff -q <(tmux -L "$socket" capture-pane -p) "$expected" >/dev/null &&
    [ "$(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')" = 30,24 ] &&
    [ "$(cat "$folder/status" 2>/dev/null)" = 0 ]
}

# The pane and its cursor, for a failure's report.
show_pane() {
  tmux -L "$socket" capture-pane -p
  echo "cursor: $(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}'), expected 30,24"
  echo "exit status: $(cat "$folder/status" 2>/dev/null), expected 0"
}

# Ends the wine server, and with it every wine program of the run, then the X server.
stop() {
  command -v wineserver >/dev/null && wineserver -k >/dev/null 2>&1
  [ -s "$work/xvfb.pid" ] && kill "$(cat "$work/xvfb.pid")" 2>/dev/null
  rm -f "$work/xvfb.pid" "$work/xvfb.display"
  return 0
}

case $step in
  start) start "$3" ;;
  cases) cases "$3" "$4" ;;
  consoles) consoles "$3" ;;
  events) events "$3" "$4" ;;
  reference) reference "$3" "$4" "$5" ;;
  console) console "$3" ;;
  run) shift 2; "$@" ;;
  stop) stop ;;
  *) echo "usage: wine.sh start|cases|consoles|events|reference|console|run|stop WORK ..." >&2; exit 2 ;;
esac
