#!/usr/bin/env python3
"""Gathers the benchmark programs' rows into one table.

Reads Google Benchmark's JSON output of the native hook benchmark, one file
per process, each row with its ratio and both sides' medians as counters;
that of the cable input benchmark, one repetition per block with both sides'
times as counters; and, in one folder per Wine, the JSON lines that the Wine
benchmark programs printed there and wine.json (the Wine's version and the
load around its rows); prints the table and writes out/bench/results.json (rows, machine,
Wines, DLL) and results.md (the table as Markdown).
"""
import argparse
import glob
import json
import os
import platform
import re
import subprocess
import sys

import intervals


def native_medians(path):
    """Per row: the medians of the ratio and of both sides over one process's repetitions."""
    with open(path) as f:
        report = json.load(f)
    rows = {}
    for run in report["benchmarks"]:
        if run.get("aggregate_name") == "median":
            rows[run["run_name"]] = (run["family_index"], run["ratio"], run["hook_ns"], run["empty_ns"],
                                     run["repetitions"])
    return rows


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def native_rows(paths):
    """Each process places the code at other addresses, and calls that take two
    nanoseconds feel that placement; a row is the median over the processes."""
    processes = [native_medians(path) for path in paths]
    rows = []
    for name in sorted(processes[0], key=lambda n: processes[0][n][0]):
        runs = [p[name] for p in processes]
        ratios = [r[1] for r in runs]
        rows.append({
            "group": "hooks, native", "name": name, "ratio": median(ratios), "target": 1.5,
            "plugin_ns": median([r[2] for r in runs]), "baseline_ns": median([r[3] for r in runs]),
            "ratio_min": min(ratios), "ratio_max": max(ratios), "processes": len(runs),
            "repetitions_per_process": runs[0][4], "ratio_of": "baseline",
        })
    return rows


# The watcher must read a recording at twice its 60 frames a second, and
# spend at most a tenth over FFmpeg decoding it alone.
CABLE_FRAMES_PER_SECOND = 120
CABLE_OVER_DECODE = 1.10


def cable_rows(path):
    """Two rows per recording from its blocks, each a pass of the watcher and
    one of the decode alone: the watcher's frames a second, judged on its time
    a frame, and its time over the decode's."""
    with open(path) as f:
        report = json.load(f)
    blocks = {}
    for run in report["benchmarks"]:
        if run.get("run_type") == "iteration" and "watcher_s" in run:
            name = run["run_name"].split("/iterations:")[0]
            blocks.setdefault(name, []).append(run)
    rows = []
    for name, runs in sorted(blocks.items(), key=lambda block: block[1][0]["family_index"]):
        watcher_ms = [1e3 * r["watcher_s"] / r["frames"] for r in runs]
        decode_ms = [1e3 * r["decode_s"] / r["frames"] for r in runs]
        common = {"group": "recordings read, one core", "samples_ms": watcher_ms, "frames": runs[0]["frames"]}
        rows.append(dict(common, name=f"{name}: frames/s through the watcher", ratio_of="frame_ms",
                         target=1e3 / CABLE_FRAMES_PER_SECOND, frames_per_second_target=CABLE_FRAMES_PER_SECOND,
                         baseline_ns=1e6 * sum(decode_ms) / len(decode_ms)))
        rows.append(dict(common, name=f"{name}: the watcher's time over the decode alone", ratio_of="over_decode",
                         baseline_samples_ms=decode_ms, target=CABLE_OVER_DECODE))
    return rows


# The in-process programs' outputs in one Wine's folder, in the table's order;
# the screen's follow, one file a renderer and size.
WINE_PARTS = ("plugin", "trace", "signal")


def screen_part_order(path):
    """screen-RENDERER-WIDTHxHEIGHT.jsonl: no3d before gl, the smaller display first."""
    _, renderer, size = os.path.basename(path)[:-len(".jsonl")].split("-")
    width, height = (int(x) for x in size.split("x"))
    return renderer != "no3d", width * height


def wine_rows(run_dir):
    """The rows of one Wine's run, each marked with the Wine it ran on."""
    with open(os.path.join(run_dir, "wine.json")) as f:
        wine = json.load(f)
    paths = [os.path.join(run_dir, part + ".jsonl") for part in WINE_PARTS]
    paths += sorted(glob.glob(os.path.join(run_dir, "screen-*.jsonl")), key=screen_part_order)
    rows = []
    for path in paths:
        with open(path, errors="replace") as f:
            for line in f:
                line = line.strip()
                if line.startswith("{"):
                    rows.append(dict(json.loads(line), wine=wine["wine"]))
    return wine, rows


def machine(load_before, wines):
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    return {
        "cpu": cpu,
        "cores": os.cpu_count(),
        "kernel": platform.release(),
        "wines": wines,
        "load_average_before": load_before,
        "load_average_after": " ".join(f"{x:.2f}" for x in os.getloadavg()),
    }


def dll_facts(dll, objdump):
    text = subprocess.run([objdump, "-p", dll], capture_output=True, text=True, check=True).stdout
    imports, current = {}, None
    for line in text.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            current = imports.setdefault(named.group(1), [])
            continue
        member = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\w+)$", line)
        if current is not None and member:
            current.append(member.group(1))
        elif not line.strip():
            current = None
    return {"file": os.path.basename(dll), "bytes": os.path.getsize(dll), "imports": imports}


def human(ns):
    for unit, scale, digits in (("s", 1e9, 4), ("ms", 1e6, 2), ("us", 1e3, 1)):
        if ns >= scale:
            return f"{ns / scale:.{digits}f} {unit}"
    return f"{ns:.2f} ns"


def signed(ns):
    return f"-{human(-ns)}" if ns < 0 else f"+{human(ns)}"


def has_target(row):
    """A row without a target is reported for reference only."""
    return row["target"] is not None


# Where each kind of row measured call by call keeps its samples, and what
# its ratio is over: (plug-in's samples, baseline's samples, offset).
def interval_sides(row):
    kind = row["ratio_of"]
    if kind == "delay_over_inline":
        return row["samples_ms"], row["baseline_samples_ms"], 0.0
    if kind == "hold_on_screen":
        return row["samples_ms"], None, row["baseline_ns"] / 1e6
    if kind in ("delay_ms", "frame_ms"):
        return row["samples_ms"], None, 1.0
    if kind == "over_decode":
        return row["samples_ms"], row["baseline_samples_ms"], 0.0
    if kind == "hold" and "plugin_samples_ns" in row:
        return row["plugin_samples_ns"], row["baseline_samples_ns"], row["hold_ns"]
    return None


def add_interval(row):
    """The row's ratio of means with its interval, and, where it has a target,
    the share of resampled runs of as many blocks that meet it."""
    sides = interval_sides(row)
    if sides is None:
        return
    plugin, baseline, offset = sides
    row["ratio"], low, high = intervals.ratio_interval(plugin, baseline, offset)
    row["interval"], row["interval_level"], row["blocks"] = [low, high], intervals.LEVEL, len(plugin)
    scale = 1 if row["ratio_of"] == "hold" else 1e6
    row["plugin_ns"] = sum(plugin) / len(plugin) * scale
    if baseline is not None:
        row["baseline_ns"] = sum(baseline) / len(baseline) * scale
    if has_target(row):
        target_min = row.get("target_min", float("-inf"))
        row["share_of_resampled_runs_met"] = intervals.share_met(plugin, baseline, offset, target_min, row["target"])
        if row.get("check") == "aa" and row["share_of_resampled_runs_met"] < 0.99:
            row["blocks_needed"] = intervals.blocks_needed(plugin, baseline, offset, row["target"])


def met(row):
    """A row meets its target when its ratio is at most the target and, for the
    screen's time over the hold, at least the lower bound too; a row with an
    interval when the whole interval does."""
    if not has_target(row):
        return True
    target_min = row.get("target_min", float("-inf"))
    if "interval" in row:
        return intervals.met(*row["interval"], target_min, row["target"])
    return target_min <= row["ratio"] <= row["target"]


def planted(row):
    """The bench's own row of the plug-in slowed on purpose: it must miss."""
    return row.get("check") == "planted"


def verdict(row):
    if not has_target(row):
        return "reference"
    if planted(row):
        return "missed, as planted" if not met(row) else "MET, though planted"
    return "ok" if met(row) else "MISSED"


def resampled(row):
    """How often a run of as many blocks comes to the row's verdict."""
    if "share_of_resampled_runs_met" not in row:
        return ""
    share = row["share_of_resampled_runs_met"]
    if planted(row):
        return f"{100 * (1 - share):.1f} % of runs of {row['blocks']} missed"
    return f"{100 * share:.1f} % of runs of {row['blocks']} met"


def ms_range(samples, digits):
    return f"{min(samples):.{digits}f} to {max(samples):.{digits}f} ms"


def table(rows):
    header = ["wine", "group", "row", "ratio", "target", "", "resampled", "plug-in", "baseline"]
    lines = []
    for r in rows:
        plugin, baseline = human(r["plugin_ns"]), human(r["baseline_ns"])
        target = f"<= {r['target']:g}" if has_target(r) else "-"
        ratio = f"{r['ratio']:.3f}"
        if "interval" in r:
            ratio += " [{:.3f}, {:.3f}]".format(*r["interval"])
        if r["ratio_of"] == "hold":
            hold_ns = r["hold_ns"]
            plugin = f"{plugin} ({signed(r['plugin_ns'] - hold_ns)})"
            baseline = f"hold {human(hold_ns)} + the steps inline {baseline}"
        elif r["ratio_of"] == "hold_on_screen":
            target = f"{r['target_min']:g} to {r['target']:g}"
            plugin = f"{plugin} on the screen"
            baseline = f"hold {baseline}"
        elif r["ratio_of"] == "delay_over_inline":
            plugin = f"{plugin} ({ms_range(r['samples_ms'], 1)})"
            baseline = f"the steps inline {baseline} ({ms_range(r['baseline_samples_ms'], 1)})"
        elif r["ratio_of"] == "added_us":
            # The ratio field holds the time added to a call, in microseconds.
            ratio = signed(r["ratio"] * 1e3)
            target = f"<= {human(r['target'] * 1e3)} added"
            plugin = f"{plugin} through the copy"
            baseline = f"{baseline} in the plug-in alone"
        elif r["ratio_of"] == "delay_ms":
            ratio = "{:.1f} ms [{:.1f}, {:.1f}]".format(r["ratio"], *r["interval"])
            if has_target(r):
                target += " ms"
            plugin = f"{human(r['plugin_ns'])} after the call began"
            baseline = f"one frame at 60 Hz, {baseline}"
        elif r["ratio_of"] == "frame_ms":
            # The ratio is the watcher's time a frame, in milliseconds, and its
            # interval that time's; the table says them as frames a second.
            ratio = "{:.1f} frames/s [{:.1f}, {:.1f}]".format(1e3 / r["ratio"], 1e3 / r["interval"][1],
                                                              1e3 / r["interval"][0])
            target = f">= {r['frames_per_second_target']:g} frames/s"
            plugin = f"{human(r['plugin_ns'])} a frame through the watcher"
            baseline = f"decode alone {1e9 / r['baseline_ns']:.1f} frames/s ({human(r['baseline_ns'])} a frame)"
        elif r["ratio_of"] == "over_decode":
            ratio += f" ({100 * (r['ratio'] - 1):+.1f} %)"
            plugin = f"{human(r['plugin_ns'])} a frame through the watcher"
            baseline = f"{human(r['baseline_ns'])} a frame, decode alone"
        if "ratio_min" in r:
            ratio += f" ({r['ratio_min']:.2f} to {r['ratio_max']:.2f})"
        if r["ratio_of"] == "delay_ms":
            ratio += f" ({ms_range(r['samples_ms'], 1)})"
        elif r["ratio_of"] == "hold_on_screen":
            ratio += f" ({ms_range(r['samples_ms'], 0)})"
        lines.append([r.get("wine", "-"), r["group"], r["name"], ratio, target, verdict(r), resampled(r), plugin,
                      baseline])
    return header, lines


def print_checks(rows):
    """The bench's own rows, group by group: the steps against themselves must
    meet their target, and the planted slowdown miss it, each in at least 99 %
    of resampled runs, for the plug-in's rows of as many blocks to be read."""
    checks = [r for r in rows if r.get("check") in ("aa", "planted") and "share_of_resampled_runs_met" in r]
    if not checks:
        return
    print("\nthe bench's own rows, each in at least 99 % of resampled runs: A/A met, planted missed")
    for r in checks:
        share = r["share_of_resampled_runs_met"]
        held = share >= 0.99 if r["check"] == "aa" else 1 - share >= 0.99
        needed = f"; about {r['blocks_needed']} blocks would hold it" if r.get("blocks_needed") else ""
        print(f"  Wine {r['wine']}, {r['group']}, {r['name']}: {resampled(r)}: "
              f"{'holds' if held else 'DOES NOT HOLD'}{needed}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", nargs="+", required=True)
    parser.add_argument("--cable", help="the cable input benchmark's JSON")
    parser.add_argument("--wine", nargs="+", required=True,
                        help="one folder per Wine: its wine.json and the programs' JSON lines")
    parser.add_argument("--dll", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--load-before", default="")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    rows = native_rows(args.native)
    if args.cable:
        rows += cable_rows(args.cable)
    wines = []
    for run_dir in args.wine:
        wine, wine_run_rows = wine_rows(run_dir)
        wines.append(wine)
        rows += wine_run_rows
    for row in rows:
        add_interval(row)
    results = {"machine": machine(args.load_before, wines), "dll": dll_facts(args.dll, args.objdump), "rows": rows}
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump(results, f, indent=2)
        f.write("\n")

    header, lines = table(rows)
    widths = [max(len(str(x)) for x in column) for column in zip(header, *lines)]
    for line in [header] + lines:
        print("  ".join(str(x).ljust(w) for x, w in zip(line, widths)).rstrip())
    m, d = results["machine"], results["dll"]
    print(f"\nmachine: {m['cpu']}, {m['cores']} cores, kernel {m['kernel']}, "
          f"load {m['load_average_before']} before, {m['load_average_after']} after")
    for wine in m["wines"]:
        print(f"Wine {wine['wine']}: {wine['version']}, load {wine['load_average_before']} before its rows, "
              f"{wine['load_average_after']} after")
    print(f"{d['file']}: {d['bytes']} bytes")
    for library, functions in d["imports"].items():
        print(f"  imports {library}: {', '.join(functions)}")

    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write("| " + " | ".join(h or "met" for h in header) + " |\n")
        f.write("|" + "---|" * len(header) + "\n")
        for line in lines:
            f.write("| " + " | ".join(line) + " |\n")
    print_checks(rows)
    missed = [f"{r['name']} (Wine {r['wine']}, {r['group']})" if "wine" in r else r["name"]
              for r in rows if met(r) == planted(r)]
    if missed:
        print(f"\n{len(missed)} row(s) missed the target (or, planted, met it): {', '.join(missed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
