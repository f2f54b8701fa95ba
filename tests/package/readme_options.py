#!/usr/bin/env python3
"""The package's README.txt against k2vhost's own usage: every option that
k2vhost --help or a mode's --help lists is named in the README, and every
option the README names is one k2vhost takes, so the offline copy cannot
drift from the program."""
import argparse
import re
import subprocess
import sys

Modes = [[], ["watch"], ["report"], ["check"], ["decode"]]
Option = re.compile(r"--[a-z][a-z-]*[a-z]")


def listed_options(wine, host, mode):
    """The options in the Options part of a --help, the first word of each row."""
    run = subprocess.run([wine, host] + mode + ["--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        sys.exit("k2vhost %s --help: exit status %d\n%s" % (" ".join(mode), run.returncode, run.stderr))
    options, in_table = set(), False
    for line in run.stdout.replace("\r", "").splitlines():
        if line.strip() == "Options:":
            in_table = True
        elif in_table and not line.strip():
            break
        elif in_table and line.startswith("  --"):
            options.add(line.split()[0])
    if not options:
        sys.exit("k2vhost %s --help lists no options:\n%s" % (" ".join(mode), run.stdout))
    return options


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--readme", required=True)
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as readme_file:
        named = set(Option.findall(readme_file.read()))
    taken = set()
    problems = []
    for mode in Modes:
        options = listed_options(args.wine, args.host, mode)
        taken |= options
        problems += ["k2vhost %s --help lists %s, which README.txt does not name" % (" ".join(mode), option)
                     for option in sorted(options - named)]
    problems += ["README.txt names %s, which no --help of k2vhost lists" % option for option in sorted(named - taken)]
    for problem in problems:
        print("FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
