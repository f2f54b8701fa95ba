#!/usr/bin/env bash
# k2vhost check under Wine's RENDERER (gl or no3d), at the desktop's DPI
# (96, or 144 as Windows sets up 150 %), its verdicts compared with the
# committed platform table (docs/platform-table.md); a mismatch prints this
# run's rows, from which the table is updated.
# Usage: check_against_table.sh WINE K2VHOST DLL WORKDIR RENDERER DPI
# Exits 77 (skipped) for a scaled desktop under Wine 8, which scales nothing.
set -uo pipefail
wine=$1 host=$2 dll=$3 work=$4 renderer=$5 dpi=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$(cd "$(dirname "$0")" && pwd)
wine_version=${K2V_WINE:-8}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

if [ "$dpi" != 96 ]; then
  if [ "$wine_version" = 8 ]; then
    echo "Wine 8 scales no window: the check at $dpi DPI is Wine 10's"
    exit 77
  fi
  "$root/script/wine-desktop-dpi" "$dpi" || { echo "FAILED: cannot scale the desktop to $dpi DPI"; exit 1; }
  trap '"$root/script/wine-desktop-dpi" 96' EXIT
fi
export WINE_D3D_CONFIG="renderer=$renderer"
"$wine" "$host" check --dll "$dll" --out check >out.txt 2>err.txt
status=$?
tr -d '\r' <out.txt
tr -d '\r' <err.txt
failed=0
[ -s check/check.json ] || { echo "FAILED: no check.json written"; exit 1; }
grep -q "the desktop at $dpi DPI" out.txt || { echo "FAILED: the desktop is not at $dpi DPI"; failed=1; }
# Exit status 0 exactly when the arrangements a host would use passed, each
# as a DPI-aware host (an unaware host's rows name it after the arrangement).
expected_status=$(python3 -c '
import json, sys
rows = json.load(open(sys.argv[1]))["rows"]
used = ("exclusive", "flip-chain", "windowed", "popup")
print(int(any(row["dpi_aware"] and row["arrangement"] in used and not row["passed"] for row in rows)))' check/check.json)
[ "$status" -eq "$expected_status" ] || { echo "FAILED: exit status $status, expected $expected_status"; failed=1; }
python3 "$here/platform_table.py" compare "$root/docs/platform-table.md" check/check.json "$wine_version" \
  "$renderer" || failed=1
exit $failed
