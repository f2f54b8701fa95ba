"""Compares what k2vhost watch logged with the screen watcher's log: both
are screen logs in the one format, read strictly.

  compare_watch_logs.py agree SCREEN_LOG WATCH_LOG WATCH_CONSOLE CALLS
  compare_watch_logs.py nothing SCREEN_LOG WATCH_LOG

A code's time on the screen runs from the first sample that showed it to the
first that showed something else; both logs must show every code of the
calls from its start to its end.
"""
import re
import sys

FRAME_MS = 1000 / 60


HEADER = re.compile(r"# \S.* display .* width [1-9]\d* rows [1-9]\d* clock realtime( hash \S+)?")
DATA = re.compile(r"(\d+) [0-9a-f]{16} (\S.*)")
SUMMARY = re.compile(r"# samples (\d+) seconds ([\d.]+) rate ([\d.]+)/s worst_gap_ms ([\d.]+)")


def read_screen_log(path):
    """A watcher's log, strictly: (changes as (unix_us, code), summary dict or None).

    The header first, then data lines, then the summary, as the watchers write them.
    """
    lines = open(path).read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or not HEADER.fullmatch(lines[0]):
        sys.exit(f"FAILED: {path} does not begin with a screen log's header")
    changes, summary = [], None
    for number, line in enumerate(lines[1:], 2):
        data, end = DATA.fullmatch(line), SUMMARY.fullmatch(line)
        if summary is not None or not (data or end):
            sys.exit(f"FAILED: {path} line {number} is out of the format: {line!r}")
        if data:
            changes.append((int(data[1]), data[2]))
        else:
            summary = dict(zip(("samples", "seconds", "per_second", "worst_gap_ms"), end.groups()))
    return changes, summary


def screen_changes(path):
    """(unix_us, code) of every data line."""
    return read_screen_log(path)[0]


def runs(changes):
    """Each code other than nothing with its start and end (None: still up at the end)."""
    merged = []
    for at, code in changes:
        if not merged or merged[-1][1] != code:
            merged.append((at, code))
    found = []
    for i, (at, code) in enumerate(merged):
        if code != "nothing":
            found.append((code, at, merged[i + 1][0] if i + 1 < len(merged) else None))
    return found


def fail(message):
    print("FAILED: " + message)
    return 1


def watch_log(path):
    """watch's changes and summary, or None when the log has no summary (watch did not end cleanly)."""
    changes, summary = read_screen_log(path)
    return (changes, summary) if summary is not None else None


def console_codes(path):
    """The code table that watch printed: {code: (count, longest_ms)}."""
    table = {}
    for line in open(path):
        found = re.fullmatch(r"(\S+(?: \S+ [\d.]+x)?) +(\d+) +(?:[\d.]+ ms|-) +([\d.]+) ms.*", line.rstrip("\n"))
        if found:
            table[found[1]] = (int(found[2]), float(found[3]))
    return table


def agree(screen_log, watch_log_path, console, calls_file):
    calls = [line.split() for line in open(calls_file) if line.startswith("call ")]
    if watch_log(watch_log_path) is None:
        return fail("watch's log ends without its summary")
    changes, sampling = watch_log(watch_log_path)
    screen = runs(screen_changes(screen_log))
    watch = runs(changes)
    for name, began, ended, result in (call[1:] for call in calls):
        print(f"call {name}: {(int(ended) - int(began)) / 1000:.1f} ms, result {result}")
    print(f"watch sampled {sampling['per_second']} times a second, longest gap {sampling['worst_gap_ms']} ms")
    print(f"{'code':16} {'screen ms':>10} {'watch ms':>10} {'diff':>7}   {'came, diff':>10}")
    failed = 0
    for (code, s_from, s_to), (w_code, w_from, w_to) in zip(screen, watch):
        if None in (s_to, w_to):
            failed |= fail(f"{code} was still on the screen when a watcher stopped")
            continue
        s_ms, w_ms = (s_to - s_from) / 1000, (w_to - w_from) / 1000
        came_ms = (w_from - s_from) / 1000
        print(f"{code:16} {s_ms:10.1f} {w_ms:10.1f} {w_ms - s_ms:7.1f}   {came_ms:10.1f}   (watch: {w_code})")
        if w_code != code:
            failed |= fail(f"the screen showed {code}, watch saw {w_code}")
        if abs(w_ms - s_ms) > FRAME_MS or abs(came_ms) > FRAME_MS:
            failed |= fail(f"{code}: the two times differ by more than a frame ({FRAME_MS:.1f} ms)")
    expected = [call[1] for call in calls]
    seen_codes = [code for code, _, _ in screen], [code for code, _, _ in watch]
    if seen_codes[0] != ["StartCode", "InterlaceCode"] or seen_codes[1] != seen_codes[0]:
        failed |= fail(f"codes for the calls {expected}: on the screen {seen_codes[0]}, in watch {seen_codes[1]}")
    # The console's table times each code as its log does, to the printed tenth of a millisecond.
    table = console_codes(console)
    for code, w_from, w_to in watch:
        row = table.get(code)
        if w_to is None or row is None or row[0] != 1 or abs(row[1] - (w_to - w_from) / 1000) > 0.051:
            failed |= fail(f"watch's summary does not give {code} once for {(w_to or 0) - w_from} us: {row}")
    return failed


def nothing(screen_log, watch_log_path):
    if watch_log(watch_log_path) is None:
        return fail("watch's log ends without its summary")
    changes, sampling = watch_log(watch_log_path)
    screen = screen_changes(screen_log)
    print(f"watch: {len(changes)} change(s) of the rows, {sampling['samples']} samples in {sampling['seconds']} s; "
          f"screen: {len(screen)} line(s)")
    failed = 0
    if [code for _, code in changes] != ["nothing"]:
        failed |= fail(f"watch saw {[code for _, code in changes]}")
    if float(sampling["seconds"]) < 2.9 or int(sampling["samples"]) < 2:
        failed |= fail("watch did not sample for its three seconds")
    if [code for _, code in screen] != ["nothing"]:
        failed |= fail(f"the screen changed while watch ran: {screen}")
    return failed


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    sys.exit(agree(*args) if mode == "agree" else nothing(*args[:2]))
