#!/usr/bin/env python3
"""Writes the integrators' archive, K2VXJQ_DD-<version>-win32.zip.

The same commit must give the same bytes wherever it is built, so nothing of
the build machine goes in: the entries come in a fixed order, every one with
the commit's time (SOURCE_DATE_EPOCH) and the same permissions.

usage: make_package.py --version V --source DIR --readme TEMPLATE --output ZIP FILE...
The FILEs go in first, in the order given, each under its own name, or
under NAME when given as NAME=FILE (e.g. trace/K2VXJQ_DD.dll=...);
README.txt and SHA256SUMS follow.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import time
import zipfile


def git(source, *args):
    try:
        return subprocess.run(["git", "-C", source, *args], check=True, capture_output=True,
                              text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def source_date_epoch(source):
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or git(source, "log", "-1", "--format=%ct")
    if not epoch:
        sys.exit("make_package: no SOURCE_DATE_EPOCH and no git commit in " + source)
    return int(epoch)


def source_commit(source):
    commit = os.environ.get("K2V_SOURCE_COMMIT")
    if commit:
        return commit
    commit = git(source, "rev-parse", "HEAD")
    if not commit:
        return "unknown"
    changed = git(source, "status", "--porcelain", "--untracked-files=no")
    return commit + (" with uncommitted changes" if changed else "")


def entry(name, epoch):
    # Zip times have no zone and start in 1980; the commit's UTC time, then.
    info = zipfile.ZipInfo(name, time.gmtime(max(epoch, 315532800))[:6])
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = 0o100644 << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    epoch = source_date_epoch(args.source)
    entries = []
    for given in args.files:
        name, _, path = given.rpartition("=")
        with open(path, "rb") as file:
            entries.append((name or os.path.basename(path), file.read()))
    with open(args.readme, encoding="utf-8") as file:
        readme = file.read().replace("@VERSION@", args.version).replace("@COMMIT@", source_commit(args.source))
    entries.append(("README.txt", readme.encode("utf-8")))
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in entries)
    entries.append(("SHA256SUMS", sums.encode("ascii")))

    partial = args.output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            archive.writestr(entry(name, epoch), data, compresslevel=9)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
