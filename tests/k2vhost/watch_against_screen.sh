#!/usr/bin/env bash
# k2vhost watch, in a Wine process of its own, beside the screen watcher that
# reads the same display from outside Wine.
# Usage: watch_against_screen.sh WINE K2VHOST SCREEN_WATCH MODE WORKDIR [HOST RENDERER]
#   agree    while HOST (the screen tests' host, beside the DLL) makes a
#            surface call on the primary with no window bound (on the
#            exclusive primary under Wine 10 without 3D) and then an
#            interlace call, with Wine's RENDERER (gl or no3d) for
#            DirectDraw; watch is ended with Ctrl+C.
#            Both must name the same codes, on the screen for times that agree
#            within a frame.
#   nothing  watch --seconds 3 with nothing painted: it sees nothing the whole
#            time, and the screen does not change while it runs.
set -uo pipefail
wine=$1 k2vhost=$2 screen_watch=$3 mode=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
[ -x "$screen_watch" ] || { echo "FAILED: no screen watcher at $screen_watch (the native tree builds it)"; exit 1; }

pids=()
stop_all() { for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done; }
trap stop_all EXIT

wait_for() {  # FILE PATTERN: until FILE has a line that matches, at most a minute
  for _ in $(seq 600); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAILED: $1 never had a line matching '$2'"
  exit 1
}

wait_for_code_gone() {  # LOG UNIX_US: until LOG shows a code from UNIX_US on and then the band without it, at most a minute
  for _ in $(seq 600); do
    # watch's log, written under Wine, ends its lines with \r.
    tr -d '\r' <"$1" 2>/dev/null | awk -v at="$2" '/^[0-9]/ && $1 >= at { if ($3 != "nothing") up = 1; else if (up) gone = 1 }
      END { exit !gone }' && return 0
    sleep 0.1
  done
  echo "FAILED: $1 never showed the last call's code go, from its start at $2"
  exit 1
}

# Wine turns SIGINT into Ctrl+C only for a program on a terminal, so watch
# gets one of its own.
start_watch() {
  SHELL=/bin/bash script -qfec "stty cols 200; exec $(printf '%q ' "$wine" "$k2vhost" watch "$@")" /dev/null \
    >watch.console 2>&1 &
  watch_pid=$!
  pids+=("$watch_pid")
}

"$screen_watch" --seconds 120 --out screen.log --ready screen.ready &
screen_pid=$!
pids+=("$screen_pid")
wait_for screen.log '^[0-9]'

case $mode in
agree)
  host=$6 renderer=$7
  start_watch --log watch.log
  wait_for watch.log '^[0-9]'
  surface_target=nowindow
  if [ "${K2V_WINE:-8}" = 10 ] && [ "$renderer" = no3d ]; then
    echo "KNOWN LIMIT of Wine 10 without 3D: on the primary with no window bound the code is put back" \
      "during the hold; the surface call runs on the exclusive primary here"
    surface_target=fullscreen
  fi
  # One line a call: name, start and end in Unix microseconds, result.
  for run in "$surface_target K2V_DDPostStart" "window K2V_DDInterlaceStart"; do
    read -r target call <<<"$run"
    WINE_D3D_CONFIG="renderer=$renderer" "$wine" "$host" "$target" "$call" >host.txt ||
      { echo "FAILED: the host ended with $?"; cat host.txt; exit 1; }
    tr -d '\r' <host.txt | awk -v call="$call" '/^call_start/ { start = $2 }
      /^call_end/ { print "call", call, start, $2, $4 }' >>calls.txt
  done
  # Both watches have seen the last call's code come and go (its popup
  # closed), however late a loaded machine gets it to the screen.
  last_start=$(awk 'END { print $3 }' calls.txt)
  wait_for_code_gone watch.log "$last_start"
  wait_for_code_gone screen.log "$last_start"
  # Ctrl+C for watch alone: under Wine 10 it runs below bubblewrap, which
  # passes no signal on, so it is found by name in the session script made.
  kill -INT "$(pgrep -s "$(pgrep -P "$watch_pid")" -f '^[^ ]*k2vhost\.exe watch')"
  ;;
nothing)
  start_watch --seconds 3 --log watch.log
  ;;
*)
  echo "FAILED: unknown mode $mode"
  exit 1
  ;;
esac
wait "$watch_pid" || { echo "FAILED: watch ended with $?"; exit 1; }
# The screen watcher samples until it is stopped, past watch's end.
kill -TERM "$screen_pid"
wait "$screen_pid"
# What watch printed, for the reader of a failed test; Wine's console moves
# the cursor where a plain terminal would print spaces.
tr -d '\r' <watch.console | perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g' >watch.txt
case $mode in
agree) python3 "$here/compare_watch_logs.py" agree screen.log watch.log watch.txt calls.txt ;;
nothing) python3 "$here/compare_watch_logs.py" nothing screen.log watch.log ;;
esac
