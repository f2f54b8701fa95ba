#!/usr/bin/env python3
"""Writes the hand-made seeds of the readers' fuzz corpora
(tests/fuzz/corpus/NAME/seed-*, and finding-* for the faults the fuzzers
found): traces, screen logs and scenarios of the
shapes the tests read (tests/judge, tests/cable), the two joined as
`k2vhost report` is handed them, and the fixture screenshots
(tests/support/fixtures) for the image loader. Run it again after changing
a format; the inputs the fuzzer found itself sit beside these."""
import glob
import json
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "support", "fixtures")
T0 = 1766431334000000

FIRST = "# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\Program Files\\Host\\K2VXJQ_DD.real.dll clock unix-us\r\n"
COLUMNS = "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings\r\n"
PRIMARY = "primary vidmem visible 800x600 pitch=3200 bpp=32"
AWARE = "awareness=per-monitor dpi=96 logical=800x600 physical=800x600"
DEPTH_ONLY = "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp="
HOOK_ARGS = "first=0x0 third=0x0 format=0x00A1B2C0 target=0x00A1B2C0"


def call(ms, duration_ms, name, slot=0, args=HOOK_ARGS, target=PRIMARY, fmt=PRIMARY, display=AWARE,
         result="ResultOk", warnings=""):
    return (f"{T0 + ms * 1000},{duration_ms * 1000},36,{name},{slot},{args},{target},{fmt},{display},"
            f"{result},{warnings}\r\n")


LIFECYCLE = [
    call(0, 0, "K2V_DDPostInitialize", display=""),
    call(100, 0, "K2V_DDPreStart", display=""),
    call(200, 1501, "K2V_DDPostStart"),
    call(2000, 0, "K2V_DDPreQueue",
         args=HOOK_ARGS + " sixth=0x0 seventh=0x0 queueValue=0x0012FF00", display=""),
    call(2100, 0, "K2V_DDPostDisplay"),
    call(2200, 501, "K2V_DDPrePause"),
    call(3000, 501, "K2V_DDPreDeinitialize"),
    call(4000, 1503, "K2V_DDInterlaceReversed", args="first=0x0 direction=1", target="", fmt=""),
]
TRACE = FIRST + COLUMNS + "".join(LIFECYCLE)
TRACES = {
    "lifecycle": TRACE,
    "lf-line-ends": TRACE.replace("\r\n", "\n"),
    "causes": FIRST + COLUMNS + "# cannot describe a surface: a note in the middle\r\n" + call(
        0, 1501, "K2V_DDPostStart", target="offscreen vidmem hidden 640x480 pitch=-2560 bpp=16",
        fmt="backbuffer sysmem hidden 640x480 pitch=1280 bpp=4",
        display="awareness=unaware dpi=144 logical=1024x768 physical=1536x1152", result="ErrFourBitDepth",
        warnings="off-screen target: the target is an offscreen surface; 4-bit format: nothing can be painted") +
    call(20, 0, "K2V_DDPreQueue", slot=7, args=HOOK_ARGS + " sixth=0x0 seventh=0x0 queueValue=0x0012FF00",
         target="null", fmt="unreadable 0x887601C2", display="", result="0x00060099"),
    # As the copy writes a format surface now: its depth alone, as the plug-in asked it.
    "depth-only-format": FIRST + COLUMNS + call(0, 0, "K2V_DDPostInitialize", target="", fmt="", display="") +
    call(200, 1501, "K2V_DDPostStart", target="offscreen sysmem hidden 64x24 pitch=256 bpp=32", fmt=DEPTH_ONLY + "32",
         warnings="off-screen target: the code is painted on the offscreen surface") +
    call(2000, 501, "K2V_DDPrePause", fmt=DEPTH_ONLY + "4", result="ErrFourBitDepth",
         warnings="4-bit format: no code can be painted") +
    call(3000, 0, "K2V_DDPreDeinitialize", fmt="unreadable 0x80004005", result="ErrTargetUnavailable") +
    call(4000, 0, "K2V_DDPostDisplay", target="unreadable 0x80004005", fmt="", result="ErrTargetUnavailable"),
    "killed-host": TRACE + call(6000, 1501, "K2V_DDPostStart")[:40],
    "bad-column": FIRST + COLUMNS + call(0, 0, "K2V_DDPostStart", target="primary vidmem visible 800x600 bpp=32"),
    "no-columns": FIRST,
}


def screen_log(changes, end_ms=None, width=800, rows=20):
    text = f"# k2v_screen_watch display :5 width {width} rows {rows} clock realtime\n"
    for i, (ms, code) in enumerate(changes):
        text += f"{T0 + ms * 1000} {0xA if code == 'nothing' else (i + 2) * 16:016x} {code}\n"
    if end_ms is not None:
        text += (f"# samples 9000 seconds {(end_ms - changes[0][0]) / 1000:.2f} rate 1000.0/s "
                 f"worst_gap_ms 8.6\n")
    return text


SCREEN = screen_log([(-500, "nothing"), (240, "StartCode"), (1740, "nothing"), (2230, "StopCode"),
                     (2730, "nothing"), (3030, "StopCode"), (3530, "nothing"), (4030, "InterlaceCode"),
                     (5530, "nothing")], end_ms=7000)
SCREENS = {
    "watch": SCREEN,
    "every-code": screen_log([(0, "nothing"), (10, "StartCode"), (20, "InterlaceCode"), (30, "StopCode"),
                              (40, "unknown red red green green yellow yellow yellow yellow blue blue"),
                              (50, "stretched StartCode 1.5x"), (60, "stretched StopCode 2x"),
                              (70, "StartCode scaled 1.35x"), (80, "InterlaceCode scaled 2.25x"),
                              (90, "unreadable the band ends at row 18")], end_ms=100),
    # Unreadable bands named with the factor their edges gave, and as logs
    # wrote them before they named it.
    "unreadable-scaled": screen_log([(0, "nothing"),
                                     (10, "unreadable scaled 1.41x: row 10 is #f2f355, no blend of yellow and black"),
                                     (20, "unreadable scaled 3.5x: past the 3x it reads"),
                                     (30, "unreadable scaled 3.5x, past the 3x it reads"),
                                     (40, "StopCode scaled 1.41x")], end_ms=50),
    "killed-watch": screen_log([(0, "nothing"), (10, "StartCode")]) + "17664313",
    "windows-watch": screen_log([(0, "nothing"), (10, "StartCode")], end_ms=20).replace(
        "k2v_screen_watch display :5", "k2vhost watch display primary").replace("\n", "\r\n"),
    "bad-hash": screen_log([(0, "nothing")]) + f"{T0} 3f2a9c01 nothing\n",
    "named-hash": screen_log([(0, "nothing"), (10, "StartCode")], end_ms=20).replace(
        "clock realtime\n", "clock realtime hash xxh3\n"),
    # A time the Windows watcher could not read the screen, and a line that
    # ends before it begins.
    "unread": screen_log([(0, "nothing")]) +
    f"# unread {T0 + 50000} {T0 + 350000} BitBlt failed, desktop duplication lost (AcquireNextFrame returned "
    "DXGI_ERROR_ACCESS_LOST)\n" + f"{T0 + 350000} {0xA:016x} nothing\n# samples 900 seconds 0.40 rate 2250.0/s "
    "worst_gap_ms 300.0\n",
    "unread-backwards": screen_log([(0, "nothing")]) + f"# unread {T0 + 50000} {T0} E_ACCESSDENIED\n",
}

INPUT_HEADER = ("# k2v_screen_watch input joined.ts input_format mpegts pixel_format yuv420p size 4x240 frame_rate 30 "
                "width 4 rows 2 clock realtime resolution_us 33333 hash xxh3\n")
# An input's stretches: two recordings end to end, a mode change to another width, both at once; and an
# input named as unable to carry a code.
STRETCHES = (INPUT_HEADER + f"{T0} 000000000000000a nothing\n{T0 + 200000} 0000000000000020 StartCode\n"
             f"# clock_break at_us {T0 + 600000} jump_us -2470000\n{T0 + 600000} 000000000000000a nothing\n"
             f"# frame_size 8x480 at_us {T0 + 633333}\n{T0 + 633333} 0000000000000030 StartCode\n"
             f"# clock_break at_us {T0 + 666666} jump_us 95443717688\n# frame_size 2x240 at_us {T0 + 666666}\n"
             f"{T0 + 666666} 0000000000000040 StartCode\n# samples 21 seconds 0.67 rate 30.0/s worst_gap_ms 33.3\n")
SCREENS["input-stretches"] = STRETCHES
SCREENS["old-log-time-back"] = screen_log([(0, "nothing"), (10, "StartCode"), (-2460, "StartCode"),
                                           (-1000, "nothing")], end_ms=100)
SCREENS["cannot-carry-code"] = INPUT_HEADER + (
    "# cannot_carry_code the pixel format gray has no chroma: the code's colours are only greys in it; a code is "
    "carried by 4:4:4 or RGB (yuv444p, rgb24), 4:2:2 (yuyv422, MJPEG's yuvj422p) or 4:2:0 (yuv420p, nv12)\n"
    f"{T0} 000000000000000a nothing\n")
SCREENS["break-without-its-line"] = INPUT_HEADER + f"{T0} 000000000000000a nothing\n" + (
    f"# clock_break at_us {T0 + 5} jump_us -1\n{T0 + 6} 000000000000000a nothing\n")

# Four pixels a row, two rows, as the snapshots file holds them: red, green, blue bytes.
TINY = screen_log([(0, "nothing"), (10, "StartCode"), (20, "nothing")], end_ms=30, width=4, rows=2)
SNAPSHOT = bytes([255, 0, 0] * 8 + [0, 255, 0] * 8 + [0, 0, 0] * 8)

SCENARIOS = {
    "default": open(os.path.join(HERE, "..", "..", "lib", "model", "scenario.cpp")).read()
    .split("DefaultScenario[] =\n")[1].split(";\n")[0],
    "hex-and-comments": "# slots by hex, comments after a call\r\nK2V_DDPostInitialize 0x1  # slot 1\n"
                        "\tK2V_DDPostStart 01\nK2V_DDInterlaceReversed 0 0xFFFFFFFF\n\nK2V_DDConfigure 4294967295\n",
    "every-export": "".join(f"{name} 0\n" for name in (
        "K2V_DDPostInitialize", "K2V_DDPreDeinitialize", "K2V_DDPreStart", "K2V_DDPostStart", "K2V_DDPreQueue",
        "K2V_DDPostQueue", "K2V_DDPreDisplay", "K2V_DDPostDisplay", "K2V_DDPrePause", "K2V_DDPostPause",
        "K2V_DDConfigure", "K2V_DDInterlaceStart", "K2V_DDInterlaceStop", "K2V_DDInterlaceReversed",
        "K2V_DDPreDisplayRect", "K2V_DDPostInitializeEx")),
    "bad-slot": "K2V_DDPostInitialize 0\nK2V_DDPostStart 0x100000000\n",
}


def run_row(export, code_seen, seen, problems="", due="StartCode", after=12.5, hold=1501.0, note=""):
    return {"at_ms": 120.5, "export": export, "slot": 0, "result": "ResultOk", "result_code": 0, "code_due": due,
            "code_seen": code_seen, "seen": seen, "after_ms": after, "hold_ms": hold, "still_shown": False,
            "restored": not problems, "passed": not problems, "problems": problems,
            "verdict": "FAIL: " + problems if problems else "ok", "note": note}


ROWS = {
    "every-code": {"format": "k2vhost rows", "version": 1, "step": {
        "doing": "reading its watcher's log", "at": "after", "call": "K2V_DDPreDeinitialize", "plugin_called": True},
        "rows": [
        run_row("K2V_DDPostInitialize", "nothing", "nothing", due="nothing", after=None, hold=None,
                note="nothing due: a hook that paints nothing"),
        run_row("K2V_DDPostStart", "StartCode", "StartCode scaled 1.35x"),
        run_row("K2V_DDInterlaceStart", "InterlaceCode", "InterlaceCode", due="InterlaceCode"),
        run_row("K2V_DDPrePause", "StopCode", "StopCode", "band not restored", due="StopCode"),
        run_row("K2V_DDPostDisplay", "unknown", "unknown red red green green yellow yellow yellow yellow blue blue",
                "showed unknown, expected StartCode"),
        run_row("K2V_DDPostStart", "stretched", "stretched StartCode 1.5x",
                "StartCode stretched 1.5x: the host's window is scaled for DPI"),
        run_row("K2V_DDPreDeinitialize", "unreadable", "unreadable the band ends at row 18",
                "showed unreadable, expected StopCode", due="StopCode")]},
    "no-rows": {"format": "k2vhost rows", "version": 1, "step": {
        "doing": "its own read of the front buffer", "at": "before", "call": "K2V_DDPostInitialize",
        "plugin_called": False}, "rows": []},
}


def c_string(source):
    """The text of a C string literal's pieces, as DefaultScenario is written."""
    text = ""
    for piece in source.split('"')[1::2]:
        text += piece.replace("\\n", "\n")
    return text


def write(folder, name, content):
    """Seed NAME of the folder's corpus; a finding's name says so itself."""
    os.makedirs(os.path.join(HERE, "corpus", folder), exist_ok=True)
    file = name if name.startswith("finding-") else "seed-" + name
    with open(os.path.join(HERE, "corpus", folder, file), "wb") as out:
        out.write(content if isinstance(content, bytes) else content.encode())


def png_with_chunk_before_end(png, chunk_type, length):
    """A chunk whose length runs past the end of the file, before the IEND."""
    end = png.index(b"IEND") - 4
    return png[:end] + length.to_bytes(4, "big") + chunk_type + png[end:]


def bmp_with_size(bmp, width, height):
    return bmp[:18] + width.to_bytes(4, "little", signed=True) + height.to_bytes(4, "little", signed=True) + bmp[26:]


def write_findings():
    """The inputs of the faults the fuzzers found, each of a kind the readers now refuse."""
    # A header's rows past 32 bits: read as what they wrapped to, and a snapshot of that size allocated.
    write("screen_log", "finding-header-rows-past-32-bits",
          "# k2v_screen_watch display :5 width 800 rows 643133403004040020 clock realtime\n"
          f"{T0} 000000000200000a nothing\n--- snapshots ---\n" + "\0" * 30)
    # A time past 64 bits, read as the largest, and the watch's length added to it.
    write("trace_report", "finding-screen-time-past-64-bits",
          TRACE + "--- screen log ---\n# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n"
          "99999999999999999999 000000000000000a nothing\n# samples 9 seconds 7.50 rate 1.0/s worst_gap_ms 8.6\n")
    # Two calls matched at the first offset that matches both, the start's code as late as allowed after it
    # and the stop's a moment after it: the offset taken for the quickest code fell outside that span, where
    # the start's is late, and the best other offset (20 s on) matched more than the one taken.
    write("trace_report", "finding-clock-offset-outside-its-span",
          FIRST + COLUMNS + call(0, 1501, "K2V_DDPostDisplay") + call(3000, 501, "K2V_DDPreDeinitialize") +
          "--- screen log ---\n# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n" +
          "".join(f"{T0 + us} {hash:016x} {code}\n" for us, hash, code in [
              (-1000000, 0xA, "nothing"), (200500, 0x20, "StartCode"), (1700000, 0xA, "nothing"),
              (3000200, 0x30, "StopCode"), (3500000, 0xA, "nothing"), (20000000, 0x40, "StartCode"),
              (21500000, 0xA, "nothing"), (23000000, 0x50, "StopCode"), (23500000, 0xA, "nothing")]))
    # An unreadable band on a capture's log: counted by code past the end of the counts' array.
    write("trace_report", "finding-unreadable-band-counted-past-the-codes",
          TRACE + "--- screen log ---\n" + screen_log([(-500, "nothing"), (240, "StartCode"), (1740, "nothing"),
                                                       (2230, "unreadable scaled 3.5x"), (2730, "nothing")],
                                                      end_ms=7000))
    # A warnings column of a separator alone: read as two empty warnings, written back as none.
    write("trace_log", "finding-warnings-of-a-separator-alone",
          FIRST + COLUMNS + LIFECYCLE[0].replace(",\r\n", ",; \r\n"))
    png = open(os.path.join(FIXTURES, "start.png"), "rb").read()
    bmp = open(os.path.join(FIXTURES, "start_16bit.bmp"), "rb").read()
    # A critical chunk of no letters: the image library's message for it was empty.
    write("image_file", "finding-chunk-of-no-letters", png_with_chunk_before_end(png, b"\0\0\0\0", 3381614620))
    # A BMP cut short, read with its missing rows black; one whose header asks for 1.2 GB.
    write("image_file", "finding-bmp-cut-short", bmp[:200])
    write("image_file", "finding-bmp-larger-than-a-screen", bmp_with_size(bmp[:70], 20000, 20000))
    # A BMP of no rows, given as an image of none.
    write("image_file", "finding-bmp-of-no-rows", bmp_with_size(bmp, 48, 0))


def main():
    for name, text in TRACES.items():
        write("trace_log", name, text)
    for name, text in SCREENS.items():
        write("screen_log", name, text)
    write("screen_log", "snapshots", TINY.encode() + b"--- snapshots ---\n" + SNAPSHOT * 3)
    write("screen_log", "snapshots-cut-short", TINY.encode() + b"--- snapshots ---\n" + SNAPSHOT * 2 + SNAPSHOT[:5])
    # Snapshots of 4, 4, 4, 8 and 2 pixels a row, as the stretches' widths make them.
    write("screen_log", "stretches-snapshots", STRETCHES.encode() + b"--- snapshots ---\n" +
          bytes(range(3 * 2 * (4 + 4 + 4 + 8 + 2))))
    for name, rows in ROWS.items():
        write("run_rows", name, json.dumps(rows, indent=1) + "\n")
    for name, text in SCENARIOS.items():
        write("scenario", name, c_string(text) if name == "default" else text)
    write("trace_report", "lifecycle", TRACE + "--- screen log ---\n" + SCREEN)
    write("trace_report", "killed-watch", TRACE + "--- screen log ---\n" + SCREENS["killed-watch"])
    write("trace_report", "causes", TRACES["causes"] + "--- screen log ---\n" + SCREENS["every-code"])
    write("trace_report", "depth-only-format", TRACES["depth-only-format"] + "--- screen log ---\n" + SCREEN)
    write("trace_report", "across-a-break", TRACE + "--- screen log ---\n" + SCREEN.replace(
        "# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n", INPUT_HEADER.replace("width 4", "width 800"))
          .replace(f"\n{T0 + 1740 * 1000} ", f"\n# clock_break at_us {T0 + 1740 * 1000} jump_us -2470000\n{T0 + 1740 * 1000} ")
          .replace(f"\n{T0 + 3530 * 1000} ", f"\n# frame_size 640x480 at_us {T0 + 3530 * 1000}\n{T0 + 3530 * 1000} "))
    write("trace_report", "watch-started-late",
          TRACE + "--- screen log ---\n" + screen_log([(2500, "nothing"), (3030, "StopCode")], end_ms=3100))
    for image in sorted(glob.glob(os.path.join(FIXTURES, "*.png")) + glob.glob(os.path.join(FIXTURES, "*.bmp"))):
        shutil.copyfile(image, os.path.join(HERE, "corpus", "image_file", "seed-" + os.path.basename(image)))
    # Scaled codes through 4:2:0 and 4:2:2, read as the cable is.
    for name in ("start_bicubic_1.5_mjpeg420.png", "stop_bicubic_2.25_h264.png", "interlace_bilinear_2_mjpeg422.png"):
        shutil.copyfile(os.path.join(FIXTURES, "scaled", name),
                        os.path.join(HERE, "corpus", "image_file", "seed-scaled-" + name))
    write_findings()


if __name__ == "__main__":
    main()
