#!/usr/bin/env bash
# Checks the built DLL file itself: a 32-bit x86 PE DLL without a time stamp,
# exporting exactly the plug-in's entry points by name under their ordinals,
# and importing only from Windows system DLLs.
# Usage: check_dll.sh OBJDUMP DLL
set -euo pipefail
objdump=$1
dll=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected_exports="1 K2V_DDPostInitialize
2 K2V_DDPreDeinitialize
3 K2V_DDPreStart
4 K2V_DDPostStart
5 K2V_DDPreQueue
6 K2V_DDPostQueue
7 K2V_DDPreDisplay
8 K2V_DDPostDisplay
9 K2V_DDPrePause
10 K2V_DDPostPause
11 K2V_DDConfigure
12 K2V_DDInterlaceStart
13 K2V_DDInterlaceStop
14 K2V_DDInterlaceReversed
15 K2V_DDPreDisplayRect
16 K2V_DDPostInitializeEx"
allowed_imports="GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL"

headers=$("$objdump" -f "$dll")
grep -q 'file format pei-i386' <<<"$headers" || fail "not a PE32 i386 image"
private=$("$objdump" -p "$dll")
grep -qE 'Characteristics .*' <<<"$private" && grep -q 'DLL' <<<"$(grep -A12 '^Characteristics' <<<"$private")" \
  || fail "not marked as a DLL"

base=$(sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\)/\1/p' <<<"$private")
[ "$base" = 1 ] || fail "ordinal base is '$base', not 1"

# The name table lists each name with its ordinal less the base.
named=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" \
  | sed -n 's/^\s*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' \
  | awk -v base="$base" '{ print $1 + base, $2 }' | sort -n)
if [ "$named" != "$expected_exports" ]; then
  fail "exports differ from the list:"
  diff <(echo "$expected_exports") <(echo "$named") || true
fi

# Every filled slot of the address table must carry a name.
addressed=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$private" | grep -c 'Export RVA' || true)
[ "$addressed" = "$(wc -l <<<"$named")" ] || fail "$addressed exported addresses but $(wc -l <<<"$named") names"

# No time stamp in the COFF header: the same sources give the same bytes.
pe_offset=$(od -An -t u4 -j 60 -N 4 "$dll" | tr -d ' ')
stamp=$(od -An -t u4 -j $((pe_offset + 8)) -N 4 "$dll" | tr -d ' ')
[ "$stamp" = 0 ] || fail "carries the time stamp $stamp"

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$private" | tr '[:lower:]' '[:upper:]' | sort -u)
for import in $imports; do
  grep -qw "$import" <<<"$allowed_imports" || fail "imports from $import"
done
echo "imports: $(echo $imports)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "the DLL file is as listed"
