#!/usr/bin/env python3
"""The platform table in docs/platform-table.md, made from k2vhost check's
check.json and compared with it.

A row is one Wine, renderer, desktop DPI, arrangement and call: the code
seen and the verdict with its first cause. The times a run measured are
left out (each becomes N), and so are the account of the host's own reads
in a failed row's brackets and the causes after the first: the table says
what reaches the screen, which does not change from run to run, where a
code put back during its hold may be seen early in it by one run and late
by the next.

Usage: platform_table.py rows CHECK_JSON WINE RENDERER
       platform_table.py compare TABLE CHECK_JSON WINE RENDERER
"""
import json
import re
import sys


def cause(verdict):
    first = re.sub(r" \(in the host: [^)]*\)", "", verdict).split("; ")[0]
    return re.sub(r"(?<!expected )\b\d+\+? ms", "N ms", first)


def arrangement(row):
    return row["arrangement"] + ("" if row["dpi_aware"] else " (DPI unaware)")


def rows_of_run(check, wine, renderer):
    return [
        f"| {wine} | {renderer} | {check['desktop_dpi']} | {arrangement(row)} | {row['call']} | "
        f"{row['code_seen']} | {cause(row['verdict'])} |"
        for row in check["rows"]
    ]


def rows_of_table(path, wine, renderer, dpi):
    prefix = f"| {wine} | {renderer} | {dpi} |"
    with open(path, encoding="utf-8") as table:
        return [line.rstrip("\n") for line in table if line.startswith(prefix)]


def main(argv):
    if len(argv) == 5 and argv[1] == "rows":
        with open(argv[2], encoding="utf-8") as file:
            print("\n".join(rows_of_run(json.load(file), argv[3], argv[4])))
        return 0
    if len(argv) != 6 or argv[1] != "compare":
        print(__doc__, file=sys.stderr)
        return 2
    table, check_path, wine, renderer = argv[2:]
    with open(check_path, encoding="utf-8") as file:
        check = json.load(file)
    seen = rows_of_run(check, wine, renderer)
    committed = rows_of_table(table, wine, renderer, check["desktop_dpi"])
    if seen == committed:
        print(f"{len(seen)} rows as in {table}")
        return 0
    print(f"FAILED: Wine {wine}, {renderer}, {check['desktop_dpi']} DPI: the rows differ from {table}")
    print("the table's:")
    print("\n".join(committed) or "(none)")
    print("this run's, to put in their place:")
    print("\n".join(seen))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
