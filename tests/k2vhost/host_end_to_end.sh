#!/usr/bin/env bash
# Runs k2vhost under Wine and checks its rows (rows.json, beside its picture),
# its exit status, what it says and its picture.
# Usage: host_end_to_end.sh WINE K2VHOST MODE DLL-OR-IMAGE WORKDIR
#   passes        the default scenario on a good DLL, judged on the screen: every verdict ok
#   flip          a short lifecycle with a flip chain, judged on the screen: every verdict ok
#   nowindow      a short lifecycle on the primary with no window bound, judged on the screen:
#                 every verdict ok, but under Wine 10 without 3D (its known limit)
#   faulty        the default scenario on the faulty fixture DLL: rows that say what went wrong
#   offscreen     a short lifecycle on the off-screen target: no surface code reaches the screen,
#                 the interlace popup does
#   in-host       the default scenario judged on the host's own reads (--judge host-reads)
#   scenario-file a scenario file, then one with a bad line, judged on the host's own reads: what
#                 is tested is the file, and other tests may show windows meanwhile
#   dpi-unaware   a short lifecycle with --dpi-unaware, judged on the screen: at the test bed's
#                 96 DPI nothing is scaled, every verdict ok
#   decode        k2vhost decode IMAGE names the start code
#   decode-stretched  k2vhost decode IMAGE names the start code stretched 1.5 times
#   help          k2vhost --help lists every mode and the exit statuses, each mode's --help its options
#   refusals      a table of bad command lines, each refused with exit status 2 and a line naming the option
#   report-clock-offset  k2vhost report on a trace and a 60 fps capture's log kept on a clock
#                 3.217 s ahead: judged by the offset given and by the one --clock-offset auto
#                 finds; a log of another run refused with exit status 2
#   demo          script/demo hands k2vhost's modes (--version, --help, watch, decode IMAGE)
#                 to it as they are, each to its own output
# The screen is watched by script/with-screen-watch, on $DISPLAY.
set -uo pipefail
wine=$1 host=$2 mode=$3 input=$4 work=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

fail() { echo "FAILED: $*"; failed=1; }

run_host() {
  "$wine" "$host" "$@" >out.txt 2>err.txt
  status=$?
  tr -d '\r' <out.txt >console.txt
  tr -d '\r' <err.txt >errors.txt
  cat console.txt errors.txt
}

# k2vhost judged by what the screen watcher logs meanwhile.
run_host_watched() {
  "$root/script/with-screen-watch" screen.log screen.rgb "$wine" "$host" \
    --screen-log screen.log --screen-snapshots screen.rgb "$@" >out.txt 2>err.txt
  status=$?
  tr -d '\r' <out.txt >console.txt
  tr -d '\r' <err.txt >errors.txt
  cat console.txt errors.txt
}

# The run's rows as it wrote them: run_rows count|failed|codes|timed-codes.
run_rows() { python3 "$root/tests/support/scripts/run_rows.py" rows.json "$@"; }
# EXPORT OCCURRENCE FIELD=VALUE|FIELD~TEXT...
expect_row() { run_rows expect "$@" || failed=1; }

expect_picture() {
  [ "$(head -c 8 timeline.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG written"
}

default_codes="StartCode StartCode StopCode StartCode StopCode InterlaceCode StopCode InterlaceCode"
codes_seen() { run_rows codes; }

case $mode in
passes)
  # Wine's cursor channel says when it lacks XInput2 for a full-screen
  # window: Wine 10 then refuses the cursor clip over and over inside the
  # host's PeekMessage and the host never gets its messages again.
  WINEDEBUG=err+all,warn+cursor run_host_watched --dll "$input" --picture timeline.png >/dev/null
  cat console.txt
  [ "$status" -eq 0 ] || fail "exit status $status"
  if [ "${K2V_WINE:-8}" = 10 ] &&
     grep -qE "couldn't load libXi|XInput 2.0 not available|XInput2 not supported" errors.txt; then
    fail "Wine 10 has no XInput2: the root lacks wine32's X libraries (script/wine10-root)"
  fi
  grep -q "target exclusive, .* judged on the screen" console.txt || fail "not judged on the screen in full screen"
  grep -qE "^k2vhost: DPI aware (by SetProcessDpiAwarenessContext|already); the desktop at 96 DPI$" console.txt ||
    fail "not DPI aware per monitor"
  [ "$(run_rows count)" -eq 27 ] || fail "expected 27 rows"
  [ "$(run_rows failed)" -eq 0 ] || fail "a verdict is not ok"
  [ "$(codes_seen)" = "$default_codes" ] || fail "codes seen: $(codes_seen)"
  # Every code row gives the delay and the time on the screen.
  [ "$(run_rows timed-codes)" -eq 8 ] || fail "a code row lacks its delay or its time"
  expect_picture
  ;;
flip)
  printf 'K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDPrePause 0\nK2V_DDPreDeinitialize 0\n' >short.txt
  if [ "${K2V_WINE:-8}" = 10 ] && [[ "${WINE_D3D_CONFIG:-}" == *renderer=no3d* ]]; then
    # Without 3D, Wine 10 crashes inside its own ddraw when a flip chain's
    # front buffer is unlocked after a flip (k2vhost's own read of the band
    # is the first such unlock); the screen tests check that it still does.
    echo "KNOWN LIMIT of Wine 10 without 3D: a flip chain's front buffer crashes Wine when unlocked" \
      "after a flip; the flip chain runs under Wine's OpenGL renderer here"
    export WINE_D3D_CONFIG=renderer=gl
  fi
  run_host_watched --dll "$input" --target flip-chain --scenario short.txt --picture timeline.png
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -q "target flip-chain, .* judged on the screen" console.txt || fail "not judged on the screen with a flip chain"
  [ "$(run_rows failed)" -eq 0 ] || fail "a verdict is not ok"
  [ "$(codes_seen)" = "StartCode StopCode StopCode" ] || fail "codes seen: $(codes_seen)"
  ;;
nowindow)
  printf 'K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDPrePause 0\n' >short.txt
  run_host_watched --dll "$input" --target nowindow --scenario short.txt --picture timeline.png
  grep -q "target nowindow, .* judged on the screen" console.txt || fail "not judged on the screen with no window bound"
  if [ "${K2V_WINE:-8}" = 10 ] && [[ "${WINE_D3D_CONFIG:-}" == *renderer=no3d* ]]; then
    # Wine 10 without 3D puts the screen's earlier pixels back while the
    # code is held; the row must say so, and the rest stay ok.
    echo "KNOWN LIMIT of Wine 10 without 3D: on the primary with no window bound the code is put back" \
      "during its hold"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_row K2V_DDPostStart 1 code_seen=StartCode 'verdict~FAIL: held the code' 'problems~expected 1500 ms'
    expect_row K2V_DDPostInitialize 1 verdict=ok
  else
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ "$(run_rows failed)" -eq 0 ] || fail "a verdict is not ok"
    [ "$(codes_seen)" = "StartCode StopCode" ] || fail "codes seen: $(codes_seen)"
  fi
  expect_picture
  ;;
faulty)
  run_host_watched --dll "$input" --picture timeline.png
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  expect_row K2V_DDPostInitialize 1 verdict=ok
  # The code the faulty plug-in left on the screen is its own, and the row says so.
  expect_row K2V_DDPostStart 1 'verdict~FAIL: showed StopCode, expected StartCode' 'problems~band not restored' \
    "problems~held by the plug-in: the plug-in's StopCode still in it"
  expect_row K2V_DDPostDisplay 1 code_seen=StartCode 'problems~held the code' 'problems~expected 1500 ms' \
    'problems~band not restored' 'problems~before its 1500 ms hold'
  expect_row K2V_DDPostDisplay 2 'problems~showed StartCode, expected nothing'
  expect_row K2V_DDPreQueue 1 'verdict~FAIL: queue value not cleared'
  expect_row K2V_DDInterlaceStart 1 'verdict~FAIL: InterlaceCode never reached the screen'
  expect_picture
  ;;
offscreen)
  printf 'K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDPrePause 0\nK2V_DDInterlaceStart 0\n' >short.txt
  run_host_watched --dll "$input" --target offscreen --scenario short.txt --picture timeline.png
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  expect_row K2V_DDPostStart 1 'verdict~FAIL: StartCode never reached the screen' \
    'problems~StartCode on the offscreen surface for'
  expect_row K2V_DDPrePause 1 'verdict~FAIL: StopCode never reached the screen' \
    'problems~StopCode on the offscreen surface for'
  expect_row K2V_DDInterlaceStart 1 code_seen=InterlaceCode verdict=ok
  expect_picture
  ;;
in-host)
  run_host --dll "$input" --judge host-reads --picture timeline.png
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -q "judged on the host's own reads" console.txt || fail "not judged on the host's own reads"
  [ "$(run_rows failed)" -eq 0 ] || fail "a verdict is not ok"
  [ "$(codes_seen)" = "$default_codes" ] || fail "codes seen: $(codes_seen)"
  expect_picture
  ;;
scenario-file)
  printf 'K2V_DDInterlaceStart 1  # refused at once\nK2V_DDPostInitialize 4\n\nK2V_DDPostStart 0\n' >good.txt
  run_host --dll "$input" --judge host-reads --scenario good.txt --picture timeline.png
  [ "$status" -eq 0 ] || fail "exit status $status"
  expect_row K2V_DDInterlaceStart 1 result=ErrTargetUnavailable code_seen=nothing verdict=ok
  expect_row K2V_DDPostInitialize 1 result=ErrBadSlot verdict=ok
  expect_row K2V_DDPostStart 1 result=ResultOk code_seen=nothing verdict=ok
  printf 'K2V_DDPostInitialize 0\nK2V_DDPostStart zero\n' >bad.txt
  run_host --dll "$input" --judge host-reads --scenario bad.txt
  [ "$status" -eq 2 ] || fail "exit status $status for a bad line, expected 2"
  grep -q "bad.txt: line 2: slot 'zero' is not a number" errors.txt || fail "the bad line is not named"
  [ ! -e out/demo/rows.json ] || fail "calls were made from a bad scenario"
  ;;
dpi-unaware)
  printf 'K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDInterlaceStart 0\n' >short.txt
  run_host_watched --dll "$input" --dpi-unaware --scenario short.txt --picture timeline.png
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -q "^k2vhost: not DPI aware (--dpi-unaware)" console.txt || fail "--dpi-unaware not taken"
  [ "$(run_rows failed)" -eq 0 ] || fail "a verdict is not ok"
  [ "$(codes_seen)" = "StartCode InterlaceCode" ] || fail "codes seen: $(codes_seen)"
  ;;
decode)
  run_host decode "$input"
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -qE ': StartCode$' console.txt || fail "the start code was not named"
  ;;
decode-stretched)
  run_host decode "$input"
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -qE ": StartCode stretched 1.5x: the host's window is scaled for DPI$" console.txt ||
    fail "the stretched start code was not named"
  ;;
report-clock-offset)
  # Four calls due a code; their codes a few milliseconds later on the
  # capture's clock, 3217 ms ahead of the host's.
  t0=1766431334000000 ahead=3217000
  trace_line() {  # START_MS DURATION_MS EXPORT
    local primary="primary vidmem visible 800x600 pitch=3200 bpp=32"
    local display="awareness=per-monitor dpi=96 logical=800x600 physical=800x600"
    printf '%d,%d,36,%s,0,first=0x0 third=0x0 format=0x00A1B2C0 target=0x00A1B2C0,%s,%s,%s,ResultOk,\r\n' \
      $((t0 + $1 * 1000)) $(($2 * 1000)) "$3" "$primary" "$primary" "$display"
  }
  {
    printf '# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\host\\K2VXJQ_DD.real.dll clock unix-us\r\n'
    printf 'start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings\r\n'
    trace_line 0 0 K2V_DDPostInitialize
    trace_line 500 1501 K2V_DDPostStart
    trace_line 2200 501 K2V_DDPrePause
    trace_line 3100 1501 K2V_DDPostStart
    trace_line 5000 501 K2V_DDPreDeinitialize
  } >trace.csv
  capture() {  # FROM_MS CODE TO_MS ...: each code's time on the host's clock
    local hash=1
    printf '# k2v_screen_watch input cable.mkv input_format matroska,webm pixel_format yuvj422p size 800x600 '
    printf 'frame_rate 60 width 800 rows 20 clock realtime resolution_us 16667\n'
    printf '%d 000000000000000a nothing\n' $((t0 + ahead - 1000000))
    while [ $# -gt 0 ]; do
      hash=$((hash + 1))
      printf '%d %016x %s\n' $((t0 + ahead + $1 * 1000)) $((hash * 16)) "$2"
      printf '%d 000000000000000a nothing\n' $((t0 + ahead + $3 * 1000))
      shift 3
    done
    printf '# samples 480 seconds 8.00 rate 60.0/s worst_gap_ms 16.7\n'
  }
  capture 505 StartCode 2005 2210 StopCode 2710 3104 StartCode 4604 5008 StopCode 5508 >cable.log
  capture 0 StartCode 1500 4000 StopCode 4500 9000 StartCode 10500 15000 StopCode 15500 >other-run.log
  report() {  # NAME ARGS...
    local name=$1
    shift
    "$wine" "$host" report trace.csv "$@" --picture "$name.png" >"$name.out" 2>"$name.err"
    status=$?
    tr -d '\r' <"$name.out" >"$name.txt"
    tr -d '\r' <"$name.err" >>"$name.txt"
    cat "$name.txt"
  }
  report same-clock cable.log
  [ "$status" -eq 1 ] || fail "on its own clock: exit status $status, expected 1"
  report given cable.log --clock-offset 3217
  [ "$status" -eq 0 ] || fail "--clock-offset 3217: exit status $status"
  grep -q ", on a clock 3217.0 ms ahead of the trace's, watched from -1.00 s to 7.00 s$" given.txt ||
    fail "--clock-offset 3217: the report does not name the log's clock"
  grep -q "^5 of 5 calls as expected" given.txt || fail "--clock-offset 3217: not every call as expected"
  report found cable.log --clock-offset auto
  [ "$status" -eq 0 ] || fail "--clock-offset auto: exit status $status"
  found="^k2vhost report: --clock-offset auto: clock offset \+32[0-3][0-9]\.[0-9] ms found \(the screen log's clock"
  found+=" less the trace's\): 4 of the 4 calls due a code had it on the screen"
  grep -qE "$found" found.txt || fail "--clock-offset auto: no offset within a frame of 3217 ms said"
  grep -q "^5 of 5 calls as expected" found.txt || fail "--clock-offset auto: not every call as expected"
  report refused other-run.log --clock-offset auto
  [ "$status" -eq 2 ] || fail "another run's log: exit status $status, expected 2"
  refused="^k2vhost report: --clock-offset auto: no clock offset fits: at best 1 of the 4 calls due a code had it"
  refused+=" on the screen in time (at .*); give the offset with --clock-offset MS$"
  grep -q "$refused" refused.txt || fail "another run's log: no refusal said"
  report bad cable.log --clock-offset 3.2e3
  [ "$status" -eq 2 ] || fail "--clock-offset 3.2e3: exit status $status, expected 2"
  grep -qx "k2vhost report: --clock-offset: '3.2e3' is not auto or milliseconds" bad.txt ||
    fail "--clock-offset 3.2e3: not refused by name"
  ;;
help)
  run_host --help
  [ "$status" -eq 0 ] || fail "exit status $status"
  for usage in "usage: k2vhost \[--dll PATH\]" \
    "\[--screen-log FILE \[--screen-snapshots FILE\] \| --judge screen\|host-reads\]" \
    "k2vhost decode IMAGE" "k2vhost watch \[--seconds N\] \[--log FILE\] \[--snapshots FILE\] \[--ready FILE\]" \
    "k2vhost report TRACE SCREENLOG \[--picture PNG\]" "k2vhost check \[--out DIR\] \[--dll PATH\]" \
    "k2vhost --version \[--dll PATH\]" "k2vhost --help"; do
    grep -qE "^ *$usage" console.txt || fail "the usage lacks '$usage'"
  done
  for status in "0  every call as expected" "1  a call was not as expected" "2  it cannot run" \
    "130  check interrupted"; do
    grep -qE "^ +$status" console.txt || fail "the usage lacks the exit status '$status'"
  done
  # Each mode's --help, its options.
  for mode in "watch --seconds N" "report --clock-offset auto\|MS" "check --out DIR" "decode IMAGE"; do
    run_host ${mode%% *} --help
    [ "$status" -eq 0 ] || fail "${mode%% *} --help: exit status $status"
    grep -qE "^usage: k2vhost ${mode%% *} " console.txt || fail "${mode%% *} --help: no usage"
    grep -qE "^  ${mode#* }" console.txt || fail "${mode%% *} --help lacks ${mode#* }"
  done
  ;;
refusals)
  # Each mode refuses a bad command line alike: exit status 2 and one line
  # that names the program, the mode and the option, before it does anything.
  while IFS='|' read -r args says; do
    read -ra words <<<"$args"
    run_host "${words[@]}"
    [ "$status" -eq 2 ] || fail "$args: exit status $status, expected 2"
    [ "$(cat errors.txt)" = "$says" ] || fail "$args: said '$(cat errors.txt)', expected '$says'"
    [ ! -s console.txt ] || fail "$args: printed more than the refusal"
  done <<'CASES'
--target sideways|k2vhost: --target: 'sideways' is not one of exclusive, flip-chain, windowed, nowindow, offscreen
--judge eyes|k2vhost: --judge: 'eyes' is not one of screen, host-reads
--judge host-reads --screen-log screen.log|k2vhost: --screen-log: a screen's log, not with --judge host-reads
--dll|k2vhost: --dll: 1 required PATH missing
--dpi-aware|k2vhost: --dpi-aware: not an option
--version --target windowed|k2vhost: --target: not with --version, which takes --dll alone
watch --seconds abc|k2vhost watch: --seconds: 'abc' is not a number
watch --seconds 0|k2vhost watch: --seconds: '0' is not more than 0
watch --log|k2vhost watch: --log: 1 required FILE missing
watch --seconds 1 --target windowed|k2vhost watch: --target: not an option
report trace.csv|k2vhost report: SCREENLOG is required
report trace.csv screen.log --clock-offset soon|k2vhost report: --clock-offset: 'soon' is not auto or milliseconds
report trace.csv screen.log extra.log|k2vhost report: extra.log: an argument it does not take
check --screen-snapshots screen.rgb|k2vhost check: --screen-snapshots requires --screen-log
check --out|k2vhost check: --out: 1 required DIR missing
decode|k2vhost decode: IMAGE is required
decode a.png b.png|k2vhost decode: b.png: an argument it does not take
CASES
  ;;
demo)
  # script/demo builds what is missing and runs k2vhost in a Wine session
  # of its own on the same prefix: nothing else may run meanwhile.
  demo() {
    local name=$1
    shift
    "$root/script/demo" "$@" >"$name.txt" 2>&1
    status=$?
    cat "$name.txt"
    [ "$status" -eq 0 ] || fail "script/demo $* ended with $status"
  }
  demo version --version
  grep -qE "^k2vhost [0-9]+\.[0-9]+\.[0-9]+$" version.txt || fail "--version printed no version"
  grep -qE "K2VXJQ_DD\.dll [0-9]+\.[0-9]+\.[0-9]+$" version.txt || fail "--version printed no DLL version"
  demo help --help
  grep -qE "^ +k2vhost watch " help.txt || fail "--help printed no usage with watch"
  demo watch watch --seconds 1
  grep -qE "^k2vhost watch: rows 0 to 19 of the primary screen" watch.txt || fail "watch did not watch"
  grep -qE "^[0-9]+ samples in " watch.txt || fail "watch printed no summary"
  demo decode decode "$input"
  grep -qE ': StartCode$' decode.txt || fail "decode did not name the start code"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
exit $failed
