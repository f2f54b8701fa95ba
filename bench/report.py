#!/usr/bin/env python3
"""Gathers the benchmark programs' rows into one table.

Reads Google Benchmark's JSON output of the native hook benchmark, one file
per process, each row with its ratio and both sides' medians as counters,
and the JSON lines that the Wine benchmark programs print; prints the table
and writes out/bench/results.json (rows, machine, DLL) and results.md (the
table as Markdown).
"""
import argparse
import json
import os
import platform
import re
import subprocess
import sys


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


def wine_rows(paths):
    rows = []
    for path in paths:
        with open(path, errors="replace") as f:
            for line in f:
                line = line.strip()
                if line.startswith("{"):
                    rows.append(json.loads(line))
    return rows


def first_line(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip().splitlines()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "unknown"


def machine(load_before):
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
        "wine": first_line(["wine", "--version"]),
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


def met(row):
    """A row meets its target when its ratio is at most the target and, for the
    screen's time over the hold, at least the lower bound too."""
    return row.get("target_min", 0) <= row["ratio"] <= row["target"]


def table(rows):
    header = ["group", "row", "ratio", "target", "", "plug-in", "baseline"]
    lines = []
    for r in rows:
        plugin, baseline = human(r["plugin_ns"]), human(r["baseline_ns"])
        target = f"<= {r['target']:g}"
        ratio = f"{r['ratio']:.3f}"
        if r["ratio_of"] == "hold":
            hold_ns = r["hold_ns"]
            plugin = f"{plugin} (+{human(r['plugin_ns'] - hold_ns)})"
            baseline = f"hold {human(hold_ns)}, plain sleep {baseline}"
        elif r["ratio_of"] == "hold_on_screen":
            target = f"{r['target_min']:g} to {r['target']:g}"
            plugin = f"{plugin} on the screen"
            baseline = f"hold {baseline}"
        elif r["ratio_of"] == "delay_ms":
            ratio = f"{r['ratio']:.1f} ms"
            target = f"<= {r['target']:g} ms"
            plugin = f"{human(r['plugin_ns'])} after the call began"
            baseline = f"one frame at 60 Hz, {baseline}"
        if "ratio_min" in r:
            ratio += f" ({r['ratio_min']:.2f} to {r['ratio_max']:.2f})"
        if "samples_ms" in r:
            ratio += f" ({min(r['samples_ms']):.1f} to {max(r['samples_ms']):.1f} ms)" if r["ratio_of"] == "delay_ms" \
                else f" ({min(r['samples_ms']):.0f} to {max(r['samples_ms']):.0f} ms)"
        lines.append([r["group"], r["name"], ratio, target, "ok" if met(r) else "MISSED", plugin, baseline])
    return header, lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", nargs="+", required=True)
    parser.add_argument("--wine", nargs="+", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--load-before", default="")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    rows = native_rows(args.native)
    rows += wine_rows(args.wine)
    results = {"machine": machine(args.load_before), "dll": dll_facts(args.dll, args.objdump), "rows": rows}
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump(results, f, indent=2)
        f.write("\n")

    header, lines = table(rows)
    widths = [max(len(str(x)) for x in column) for column in zip(header, *lines)]
    for line in [header] + lines:
        print("  ".join(str(x).ljust(w) for x, w in zip(line, widths)).rstrip())
    m, d = results["machine"], results["dll"]
    print(f"\nmachine: {m['cpu']}, {m['cores']} cores, kernel {m['kernel']}, {m['wine']}, "
          f"load {m['load_average_before']} before, {m['load_average_after']} after")
    print(f"{d['file']}: {d['bytes']} bytes")
    for library, functions in d["imports"].items():
        print(f"  imports {library}: {', '.join(functions)}")

    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write("| " + " | ".join(h or "met" for h in header) + " |\n")
        f.write("|" + "---|" * len(header) + "\n")
        for line in lines:
            f.write("| " + " | ".join(line) + " |\n")
    missed = [r["name"] for r in rows if not met(r)]
    if missed:
        print(f"\n{len(missed)} row(s) missed the target: {', '.join(missed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
