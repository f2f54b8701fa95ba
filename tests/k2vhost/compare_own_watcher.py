"""Compares k2vhost's rows, judged by its own watcher, with the same calls
judged on the Linux screen watcher's log (k2vhost report on the tracing
copy's trace of the run), each as its rows.json gives them.

  compare_own_watcher.py STATUS CONSOLE ROWS REPORT_ROWS OWN_LOG LINUX_LOG

CONSOLE is what k2vhost printed.
Every call the Linux watcher's log judges ok must be ok in k2vhost's table,
with the same code, and the code's delay and hold may differ by no more than
the longer of the two watchers' longest gaps between samples (and the
millisecond the tables round to). k2vhost's first lines must say how its
watcher read the screen, and its last the sampling that the watcher's log
says it reached, and whether that times a code to within a frame.
"""
import os
import re
import sys

from compare_watch_logs import FRAME_MS, read_screen_log

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "scripts"))
import run_rows  # noqa: E402


def rows(path):
    """(export, slot, code, after_ms or None, hold_ms or None, verdict) of each row."""
    return [(row["export"], row["slot"], row["code_seen"], row["after_ms"], row["hold_ms"], row["verdict"])
            for row in run_rows.load(path)]


def ms(value):
    return "-" if value is None else f"{value:.0f}"


def fail(message):
    print("FAILED: " + message)
    return 1


def sampling(path):
    summary = read_screen_log(path)[1]
    if summary is None:
        sys.exit(f"FAILED: {path} ends without its closing line on the sampling")
    return summary


def first_and_last_lines(console, own):
    text = open(console).read()
    failed = 0
    if not re.search(r"^k2vhost: its watcher \(k2vhost watch, process \d+\) reads the primary by "
                     r"(desktop duplication|BitBlt from the screen's device context); its log own/screen\.log$",
                     text, re.M):
        failed |= fail("k2vhost's first lines do not say how its own watcher reads the screen")
    if "judged on the screen, as its own watcher logged it" not in text:
        failed |= fail("k2vhost does not say it judged on its own watcher's log")
    said = re.search(r"^k2vhost: its watcher sampled the screen (\d+) times a second, the longest gap ([\d.]+) ms: "
                     r"(enough|TOO FEW) to time a code to within a frame", text, re.M)
    if said is None:
        return fail("k2vhost does not say the sampling its watcher reached")
    if (said[1], said[2]) != (f"{float(own['per_second']):.0f}", own["worst_gap_ms"]):
        failed |= fail(f"k2vhost says {said[1]}/s and {said[2]} ms, its watcher's log {own['per_second']}/s and "
                       f"{own['worst_gap_ms']} ms")
    # A frame at 60 Hz, as the log's tenths of a millisecond give it.
    if (said[3] == "enough") != (float(own["worst_gap_ms"]) <= round(FRAME_MS, 1)):
        failed |= fail(f"k2vhost says '{said[3]}' of a longest gap of {said[2]} ms")
    return failed


def compare(status, console, own_rows, report_rows, own_log, linux_log):
    own, linux = sampling(own_log), sampling(linux_log)
    within_ms = max(float(own["worst_gap_ms"]), float(linux["worst_gap_ms"])) + 1
    print(f"own watcher: {own['per_second']}/s, longest gap {own['worst_gap_ms']} ms; Linux watcher: "
          f"{linux['per_second']}/s, longest gap {linux['worst_gap_ms']} ms; times agree within {within_ms:.1f} ms")
    failed = first_and_last_lines(console, own)
    hosts, screens = rows(own_rows), rows(report_rows)
    if not hosts or [row[:2] for row in hosts] != [row[:2] for row in screens]:
        return fail(f"k2vhost's {len(hosts)} rows are not the report's {len(screens)} calls")
    if int(status) != (0 if all(row[5].startswith("ok") for row in hosts) else 1):
        failed |= fail(f"k2vhost's exit status {status} does not match its verdicts")
    print(f"{'export':24} {'code (own)':14} {'code (Linux)':14} {'after':>12} {'hold':>14}  verdicts")
    compared = 0
    for host, screen in zip(hosts, screens):
        export, _, code, after, hold, verdict = host
        print(f"{export:24} {code:14} {screen[2]:14} {ms(after):>5}/{ms(screen[3]):<6} "
              f"{ms(hold):>6}/{ms(screen[4]):<7}  {verdict[:4]}/{screen[5][:4]}")
        if not screen[5].startswith("ok"):
            print(f"  not compared: the Linux watcher's verdict is {screen[5]}")
            continue
        if not verdict.startswith("ok") or code != screen[2]:
            failed |= fail(f"{export}: the Linux watcher saw {screen[2]}, ok; k2vhost's own {code}, {verdict}")
            continue
        if code == "nothing":
            continue
        compared += 1
        for what, mine, theirs in (("delay", after, screen[3]), ("hold", hold, screen[4])):
            if mine is None or theirs is None or abs(mine - theirs) > within_ms:
                failed |= fail(f"{export}: {what} {mine} ms by its own watcher, {theirs} ms by the Linux watcher")
    print(f"{compared} codes compared")
    if compared == 0:
        failed |= fail("the Linux watcher judged no code ok: nothing to compare")
    return failed


if __name__ == "__main__":
    sys.exit(compare(*sys.argv[1:]))
