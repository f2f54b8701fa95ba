#!/usr/bin/env python3
"""Writes the hand-made seeds of the exports' fuzz corpus
(tests/fuzz/corpus/exports/seed-*), in the input layout that fuzz_exports.cpp
reads. Run it again after changing that layout; the inputs the fuzzer found
itself sit beside these."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
(POST_INITIALIZE, PRE_DEINITIALIZE, PRE_START, POST_START, PRE_QUEUE, POST_QUEUE, PRE_DISPLAY, POST_DISPLAY,
 PRE_PAUSE, POST_PAUSE, CONFIGURE, INTERLACE_START, INTERLACE_STOP, INTERLACE_REVERSED, PRE_DISPLAY_RECT,
 POST_INITIALIZE_EX, RELOAD, SCREEN) = range(18)
INTERLACE = (INTERLACE_START, INTERLACE_STOP, INTERLACE_REVERSED)
DEPTHS = {32: 0, 24: 1, 16: 2, 8: 3, 4: 4, 1: 5, 15: 6}  # anything else: choice 7 and the value


def depth(bits):
    return bytes([DEPTHS[bits]]) if bits in DEPTHS else bytes([7]) + struct.pack("<I", bits)


def call(op, slot=0, surfaces=0, target_depth=32, shape=0, width=0, height=0, pad=0, raw=0, format_depth=32,
         fail=0, brush=0, fill=0, eighth=0, value=0x12345678):
    """slot is the slot choice (0-3, 4: slot 4, 5: 0xFFFFFFFF, 6: 0x80000000); width and height are
    the input's bytes (width 0 is 640 pixels, height 0 is 12 rows)."""
    step = bytes([op, slot]) + struct.pack("<II", 0xDEADBEEF, 0xFEEDFACE)
    if op in INTERLACE:
        return step + bytes([fail, brush, fill])
    step += bytes([surfaces]) + depth(target_depth) + bytes([shape])
    step += struct.pack("<I" if shape & 0x80 else "<H", width)
    step += bytes([height, pad]) + struct.pack("<I", raw) + depth(format_depth)
    step += struct.pack("<H", fail) + bytes([brush, fill])
    if op == PRE_QUEUE:
        step += bytes([eighth]) + struct.pack("<III", value, 6, 7)
    return step


def screen(bits, width=1280):
    return bytes([SCREEN]) + depth(bits) + struct.pack("<H", width)


SEEDS = {
    "lifecycle-slot-0": [call(POST_INITIALIZE), call(POST_START), call(POST_DISPLAY), call(POST_DISPLAY),
                         call(PRE_PAUSE), call(POST_START), call(POST_DISPLAY), call(PRE_DEINITIALIZE)],
    "every-export": [call(op) for op in range(16)] + [bytes([RELOAD]), screen(24)],
    "four-slots": [call(op, slot) for slot in range(4) for op in (POST_INITIALIZE_EX, POST_START, POST_DISPLAY,
                                                                   PRE_PAUSE, PRE_DEINITIALIZE)],
    "slots-outside-the-table": [call(op, slot) for slot in (4, 5, 6) for op in
                                (POST_INITIALIZE, POST_START, POST_DISPLAY, PRE_PAUSE, PRE_DEINITIALIZE,
                                 PRE_START, INTERLACE_START)],
    "four-bits": [call(POST_INITIALIZE), call(POST_DISPLAY, format_depth=4), call(POST_START, format_depth=4,
                  fail=1 << 8), call(PRE_DEINITIALIZE, surfaces=1, target_depth=4), screen(4),
                  call(INTERLACE_START)],
    "depths": [call(PRE_DEINITIALIZE, target_depth=d, format_depth=d) for d in (1, 8, 15, 16, 24, 0, 0xFFFFFFFF)],
    "every-surface-failure": [call(PRE_DEINITIALIZE, fail=1 << bit, brush=3, fill=5) for bit in range(12)],
    "no-surfaces": [call(PRE_DEINITIALIZE, surfaces=s) for s in (1, 2, 4, 5, 6)],
    "layouts": [call(PRE_DEINITIALIZE, shape=shape, pad=pad, raw=raw, height=h) for shape, pad, raw, h in
                [(0, 3, 0, 0), (1, 0, 0, 0), (2, 0, 0, 0), (3, 0, 7, 0), (4, 0, 0xFFFFFFF0, 0), (4, 0, 400, 0),
                 (5, 9, 0, 0), (0, 0, 0, 254), (0, 0, 0, 253), (0, 0, 0, 244)]] +
               [call(PRE_DEINITIALIZE, shape=0x80, width=w) for w in (0xFFFFFFFF, 0x80000000, 640 ^ 1)],
    "queue-values": [call(PRE_QUEUE, eighth=e, value=v) for e in (0, 1) for v in (0, 0xFFFFFFFF)],
    "interlace": [call(INTERLACE_START), call(INTERLACE_STOP), call(INTERLACE_REVERSED),
                  call(INTERLACE_START, fail=1), call(INTERLACE_STOP), call(INTERLACE_START, fail=4),
                  call(INTERLACE_START, fail=8 | 16 | 32, brush=2, fill=4), bytes([RELOAD]),
                  call(INTERLACE_STOP, fail=2), call(INTERLACE_START), bytes([RELOAD]), call(INTERLACE_STOP),
                  screen(8, 0), call(INTERLACE_REVERSED)],
}

for name, steps in SEEDS.items():
    with open(os.path.join(HERE, "corpus", "exports", "seed-" + name), "wb") as out:
        out.write(b"".join(steps))
