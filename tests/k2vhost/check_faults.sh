#!/usr/bin/env bash
# k2vhost check's faults, a table of them under Wine: a DLL that is not
# there, a file that is not the plug-in, the deliberately faulty plug-in,
# an arrangement's watcher killed during a call, and a Ctrl+C during one.
# Each must exit as told and say why, and leave nothing behind: no k2vhost
# process (an arrangement's run or its watcher), no window of k2vhost's or
# of the plug-in's popup, and the display at its own size.
# Usage: check_faults.sh WINE K2VHOST PLUGIN FAULTY_PLUGIN WORKDIR
set -uo pipefail
wine=$1 host=$2 plugin=$3 faulty=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

fail() { echo "FAILED: $*"; failed=1; }

. "$here/processes.sh"

display_size() { xdpyinfo -display "$DISPLAY" | grep -E '^ +dimensions:'; }
k2vhost_windows() { xwininfo -root -tree -display "$DISPLAY" | grep -ciE 'k2vhost|K2VInterlace'; }

echo "this is no DLL" >not-a-dll.dll
size_before=$(display_size)

# Fault | --dll | what is done once the exclusive run's start code is on
# the screen (none: nothing is waited for) | exit status | a line it prints
# (on its standard output or error) | another
faults=(
  "missing-dll|$work/nowhere/K2VXJQ_DD.dll|none|2|^k2vhost check: no DLL at .*nowhere.K2VXJQ_DD\.dll$|"
  "not-the-plugin|$work/not-a-dll.dll|none|2|^k2vhost check: .*not-a-dll\.dll is not the plug-in: cannot load .*not-a-dll\.dll \(error [0-9]+\)$|"
  "faulty-plugin|$faulty|none|1|^exclusive +K2V_DDPostStart +StartCode +StopCode .*FAIL: showed StopCode, expected StartCode|^popup +K2V_DDInterlaceStart +InterlaceCode .*FAIL: InterlaceCode never reached the screen"
  "watcher-killed|$plugin|kill the exclusive run's watcher|1|^exclusive +K2V_DDPostStart .*FAIL: during K2V_DDPostStart: its watcher \(k2vhost watch, process [0-9]+\) ended before it was asked to stop|^popup +K2V_DDInterlaceStart .* ok$"
  "ctrl-c|$plugin|press Ctrl+C|130|^k2vhost check: interrupted; the arrangements' runs so far in .*check-fault-ctrl-c$|"
)
for row in "${faults[@]}"; do
  IFS='|' read -r name dll action expected_status expected_line other_line <<<"$row"
  out=$work/check-fault-$name
  echo "== $name"
  # In a process group of its own, as a terminal runs a command.
  set -m
  "$wine" "$host" check --dll "$dll" --out "$out" >"$name.out" 2>"$name.err" &
  wine_pid=$!
  set +m
  watcher_pids=""
  if [ "$action" != none ]; then
    wait_for_line "$out/exclusive/screen.log" ' StartCode\b' || fail "$name: the start code never reached the log"
    watcher_pids=$(pids_of "k2vhost\.exe watch --log .*check-fault-$name.exclusive")
    [ -n "$watcher_pids" ] || fail "$name: no watcher process found"
  fi
  case $action in
    "kill the exclusive run's watcher") kill -KILL $watcher_pids ;;
    # A terminal's Ctrl+C is SIGINT to its command's process group: the
    # check, each run and each watcher (Wine starts them in the check's
    # group), which Wine turns into a console Ctrl+C in each, and under
    # Wine 10 the bubblewrap around them, which dies of it with 130; that is
    # the status the shell sees there, and the message is the check's.
    "press Ctrl+C") kill -INT -- "-$wine_pid" ;;
  esac
  wait "$wine_pid"
  status=$?
  # Nothing of it is left, within 5 s; only then is all it printed there
  # (a Ctrl+C ends the bubblewrap around it a moment before the check).
  for _ in $(seq 50); do
    left=""
    for pid in $watcher_pids $(pids_of "check-fault-$name"); do running "$pid" && left+="$pid "; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "$name: processes left behind: $(ps -o pid=,args= -p ${left// /,})"
  tr -d '\r' <"$name.out" >"$name.txt"
  tr -d '\r' <"$name.err" >>"$name.txt"
  cat "$name.txt"
  [ "$status" = "$expected_status" ] || fail "$name: exit status $status, expected $expected_status"
  for line in "$expected_line" "$other_line"; do
    [ -z "$line" ] || grep -qE "$line" "$name.txt" || fail "$name: it did not print '$line'"
  done
  if [ "$expected_status" = 2 ]; then
    [ ! -e "$out" ] || fail "$name: an arrangement was run for a DLL that is not the plug-in"
  elif [ "$expected_status" = 130 ]; then
    [ ! -e "$out/check.json" ] || fail "$name: an interrupted check wrote its results"
  else
    [ -s "$out/check.json" ] || fail "$name: no check.json"
  fi
  [ "$(k2vhost_windows)" -eq 0 ] || fail "$name: a window of k2vhost's or of the popup is left"
  [ "$(display_size)" = "$size_before" ] || fail "$name: the display is $(display_size), not$size_before"
done
exit $failed
