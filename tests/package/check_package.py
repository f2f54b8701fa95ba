#!/usr/bin/env python3
"""Checks the integrators' archive: exactly the listed files in their order,
checksums that match, the very files the build made, a README whose export
table agrees with the header, and a k2vhost.exe that, run from the unpacked
folder, reports the project's version for itself and for the DLL beside it.

usage: check_package.py --package ZIP --dll DLL --header H --host EXE --trace DLL --version V --wine WINE
"""
import argparse
import hashlib
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

Listed = ["K2VXJQ_DD.dll", "K2VXJQ_DD.h", "k2vhost.exe", "trace/K2VXJQ_DD.dll", "README.txt", "SHA256SUMS"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def check_sums(files):
    lines = files["SHA256SUMS"].decode("ascii").splitlines()
    listed = {}
    for line in lines:
        match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        check(match is not None, "SHA256SUMS line %r is not '<sha256>  <name>'" % line)
        if match:
            listed[match.group(2)] = match.group(1)
    check(sorted(listed) == sorted(Listed[:-1]), "SHA256SUMS lists %s" % sorted(listed))
    for name, digest in listed.items():
        if name in files:
            check(hashlib.sha256(files[name]).hexdigest() == digest, "checksum of %s does not match" % name)


def check_readme(readme, header, version):
    check(("K2VXJQ_DD %s for 32-bit Windows" % version) in readme, "README does not name version " + version)
    exports = re.findall(r"#define (K2V_DD\w+)Ordinal (\d+)", header)
    check(len(exports) == 16, "header lists %d ordinals" % len(exports))
    for name, ordinal in exports:
        check(re.search(r"^\s+%s  %s\s" % (ordinal, name), readme, re.M) is not None,
              "README's export table lacks %s %s" % (ordinal, name))
    for code in ["ResultOk", "ErrBadSlot", "ErrTargetUnavailable", "ErrFourBitDepth"]:
        value = re.search(r"\b%s = (0x[0-9A-Fa-f]+|0)" % code, header).group(1)
        check(re.search(r"^\s+0x%05X  %s\s" % (int(value, 16), code), readme, re.M) is not None,
              "README's result codes lack %s %s" % (value, code))


def check_versions(folder, wine, version):
    run = subprocess.run([wine, str(folder / "k2vhost.exe"), "--version"], capture_output=True, text=True,
                         timeout=120)
    lines = [line.rstrip("\r") for line in run.stdout.splitlines()]
    check(run.returncode == 0, "k2vhost --version exited with %d: %s" % (run.returncode, run.stderr.strip()))
    check(len(lines) == 2 and lines[0] == "k2vhost " + version, "k2vhost --version printed %r" % lines)
    check(len(lines) == 2 and lines[1].endswith("\\K2VXJQ_DD.dll " + version),
          "k2vhost --version did not report the DLL beside it as %s: %r" % (version, lines))


def main():
    parser = argparse.ArgumentParser()
    for option in ["package", "dll", "header", "host", "trace", "version", "wine"]:
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    check(Path(args.package).name == "K2VXJQ_DD-%s-win32.zip" % args.version,
          "the archive is called %s" % Path(args.package).name)
    with zipfile.ZipFile(args.package) as archive:
        names = archive.namelist()
        check(names == Listed, "the archive holds %s, not %s" % (names, Listed))
        files = {name: archive.read(name) for name in names}
        with tempfile.TemporaryDirectory() as folder:
            archive.extractall(folder)
            if "k2vhost.exe" in files and "K2VXJQ_DD.dll" in files:
                check_versions(Path(folder), args.wine, args.version)
    if "SHA256SUMS" in files:
        check_sums(files)
    for name, built in [("K2VXJQ_DD.dll", args.dll), ("K2VXJQ_DD.h", args.header), ("k2vhost.exe", args.host),
                        ("trace/K2VXJQ_DD.dll", args.trace)]:
        check(files.get(name) == Path(built).read_bytes(), "%s is not the built %s" % (name, built))
    if "README.txt" in files:
        check_readme(files["README.txt"].decode("utf-8"), Path(args.header).read_text(), args.version)

    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
