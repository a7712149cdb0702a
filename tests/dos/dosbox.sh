#!/bin/sh
# Runs DOSBox headless over a folder, for the DOS test, the DOS archive's test and the DOS
# benchmark: the folder is drive C:, its RUN.BAT runs, then DOSBox quits. No window (unless
# SDL_VIDEODRIVER names one, x11 for the keys typed into DOSBox's window), no
# sound, 16 MB of memory, the fastest speed; DOSBox's own files and its log (dosbox.log)
# stay in the folder. DOSBox is stopped after SECONDS, and the status is then 124 (or 137).
# Further arguments go to DOSBox after this configuration, so they override it: for example
# "-machine cga", or "-conf FILE" with other settings.
# Usage: dosbox.sh FOLDER SECONDS [DOSBOX-ARGUMENT...]
set -eu
if [ $# -lt 2 ]; then
    echo "usage: dosbox.sh FOLDER SECONDS [DOSBOX-ARGUMENT...]" >&2
    exit 2
fi
folder=$1 seconds=$2
shift 2
printf '%s\n' "[sdl]" "output=surface" "[dosbox]" "memsize=16" "[cpu]" "cycles=max" \
    "[mixer]" "nosound=true" "[speaker]" "pcspeaker=false" \
    "[autoexec]" "mount c \"$folder\"" "c:" "call RUN.BAT" "exit" >"$folder/dosbox.conf"
cd "$folder"
HOME=$folder SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=dummy \
    exec timeout -k 5 "$seconds" dosbox -conf "$folder/dosbox.conf" "$@" -noconsole \
    >"$folder/dosbox.log" 2>&1
