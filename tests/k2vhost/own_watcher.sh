#!/usr/bin/env bash
# k2vhost judged by its own watcher (k2vhost watch in a process of its own),
# under Wine, with the Linux screen watcher reading the same display from
# outside Wine.
# Usage: own_watcher.sh WINE K2VHOST PLUGIN TRACING_COPY MODE WORKDIR [RENDERER]
#   agree   the default scenario on the plug-in, traced by the tracing copy,
#           under Wine's RENDERER (gl or no3d): every row that the Linux
#           watcher's log judges ok (k2vhost report on the copy's trace) is
#           ok in k2vhost's own table too, with the same code, its delay and
#           its hold within the longer of the two watchers' sampling gaps
#   faults  a table of faults, each leaving no watcher behind: its watcher
#           killed during a call, k2vhost itself killed during a call, a
#           watcher that cannot write its log, and a DLL that is not there
set -uo pipefail
wine=$1 host=$2 plugin=$3 tracing_copy=$4 mode=$5 work=$6 renderer=${7:-no3d}
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

fail() { echo "FAILED: $*"; failed=1; }

. "$here/processes.sh"

case $mode in
agree)
  export WINE_D3D_CONFIG="renderer=$renderer"
  mkdir plugin && cp "$tracing_copy" plugin/K2VXJQ_DD.dll && cp "$plugin" plugin/K2VXJQ_DD.real.dll || exit 1
  "$root/script/with-screen-watch" linux.log linux.rgb "$wine" "$host" --dll plugin/K2VXJQ_DD.dll \
    --picture own/timeline.png >out.txt 2>err.txt
  status=$?
  tr -d '\r' <out.txt >table.txt
  tr -d '\r' <err.txt >errors.txt
  cat table.txt errors.txt
  [ -s own/screen.log ] || { echo "FAILED: k2vhost's own watcher kept no log beside the picture"; exit 1; }
  # The same calls judged on the Linux watcher's log.
  "$wine" "$host" report plugin/K2VXJQ_DD.trace.csv linux.log --picture report.png >report.out 2>&1
  tr -d '\r' <report.out >report.txt
  python3 "$here/compare_own_watcher.py" "$status" table.txt own/rows.json rows.json own/screen.log linux.log ||
    failed=1
  ;;
faults)
  # Fault | k2vhost's --dll | what is done before k2vhost starts | what is
  # done once the start code is on the screen (none: nothing is waited for)
  # | k2vhost's exit status | what it says on its standard error
  faults=(
    "watcher-killed|$plugin|none|kill its watcher|2|^k2vhost: during K2V_DDPostStart: its watcher \(k2vhost watch, process [0-9]+\) ended before it was asked to stop"
    "host-killed|$plugin|none|kill k2vhost|137|"
    "log-unwritable|$plugin|make its log a folder|none|2|^k2vhost: its watcher \(k2vhost watch, process [0-9]+\) ended before its first sample, with exit code 2 \(k2vhost: cannot write .*screen\.log\); --judge host-reads judges"
    "missing-dll|$work/nowhere/K2VXJQ_DD.dll|none|none|2|^k2vhost: cannot load .*nowhere.K2VXJQ_DD\.dll"
  )
  for row in "${faults[@]}"; do
    IFS='|' read -r name dll before action expected_status expected_error <<<"$row"
    folder=$work/fault-$name
    mkdir -p "$folder"
    echo "== $name"
    [ "$before" = "make its log a folder" ] && mkdir "$folder/screen.log"
    "$wine" "$host" --dll "$dll" --picture "$folder/timeline.png" >"$folder/out.txt" 2>"$folder/err.txt" &
    wine_pid=$!
    watcher_pids="" host_pids=""
    if [ "$action" != none ]; then
      # The start code on the screen: K2V_DDPostStart is holding it.
      wait_for_line "$folder/screen.log" ' StartCode\b' || fail "$name: the start code never reached the watcher's log"
      watcher_pids=$(pids_of "k2vhost\.exe watch --log .*fault-$name")
      host_pids=$(pids_of "^[^ ]*k2vhost\.exe --dll .*fault-$name")
      [ -n "$watcher_pids" ] || fail "$name: no watcher process found"
      case $action in
      "kill its watcher") kill -KILL $watcher_pids ;;
      "kill k2vhost") kill -KILL $host_pids ;;
      esac
    fi
    wait "$wine_pid"
    status=$?
    tr -d '\r' <"$folder/err.txt"
    [ "$status" = "$expected_status" ] || fail "$name: exit status $status, expected $expected_status"
    if [ -n "$expected_error" ]; then
      tr -d '\r' <"$folder/err.txt" | grep -qE "$expected_error" || fail "$name: it did not say '$expected_error'"
    fi
    # Nothing of the run is left: the watcher's process, when there was one,
    # ends with k2vhost (its job object's last handle closed) within 5 s.
    for _ in $(seq 50); do
      left=""
      for pid in $watcher_pids $(pids_of "fault-$name"); do running "$pid" && left+="$pid "; done
      [ -z "$left" ] && break
      sleep 0.1
    done
    [ -z "$left" ] || fail "$name: processes left behind: $(ps -o pid=,args= -p ${left// /,})"
    [ -z "$watcher_pids" ] || echo "$name: its watcher, Linux process ${watcher_pids% }, is gone"
  done
  [ ! -e "$work/fault-missing-dll/screen.log" ] || fail "missing-dll: a watcher was started for a DLL that is not there"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
exit $failed
