#!/usr/bin/env bash
# Builds the DLL, k2vhost, the tracing copy and the archive from two copies of
# the source tree in directories of different path lengths, and checks that
# both give the same bytes, and that the DLL, k2vhost and the tracing copy
# are also those of this build tree.
# Usage: reproducible_build.sh SOURCE WORKDIR BUILT_DLL BUILT_HOST BUILT_TRACE
set -euo pipefail
source=$1
work=$2
built_dll=$3
built_host=$4
built_trace=$5

rm -rf "$work"
first=$work/a
second=$work/a-second-copy-of-the-sources/in/a/deeper/directory
mkdir -p "$first" "$second"

# The tracked files and any new ones not ignored, as a clean clone would hold them.
for copy in "$first" "$second"; do
  git -C "$source" ls-files -z --cached --others --exclude-standard | (cd "$source" && xargs -0 cp --parents -t "$copy")
done

# The programs first, with no SOURCE_DATE_EPOCH, which the linker would
# otherwise take for the time stamps that must not be there at all.
unset SOURCE_DATE_EPOCH
for copy in "$first" "$second"; do
  (cd "$copy" && cmake --preset windows >/dev/null && cmake --build --preset windows --target K2VXJQ_DD k2vhost k2v_tracing_copy >/dev/null)
done
# The copies hold no git history, so the archive takes the commit's time and
# name from here.
for copy in "$first" "$second"; do
  (cd "$copy" && SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct) \
     K2V_SOURCE_COMMIT=$(git -C "$source" rev-parse HEAD) cmake --build --preset windows --target k2v_package >/dev/null)
done

failures=0
same() {
  if cmp -s "$1" "$2"; then
    echo "same: $(sha256sum "$1" | cut -c1-16)  $(basename "$1")"
  else
    echo "FAIL: $1 and $2 differ"
    cmp -l "$1" "$2" | head -5 || true
    failures=$((failures + 1))
  fi
}
package=$(cd "$first/build/windows" && ls K2VXJQ_DD-*-win32.zip)
same "$first/build/windows/bin/K2VXJQ_DD.dll" "$second/build/windows/bin/K2VXJQ_DD.dll"
same "$first/build/windows/bin/k2vhost.exe" "$second/build/windows/bin/k2vhost.exe"
same "$first/build/windows/bin/trace/K2VXJQ_DD.dll" "$second/build/windows/bin/trace/K2VXJQ_DD.dll"
same "$first/build/windows/$package" "$second/build/windows/$package"
same "$first/build/windows/bin/K2VXJQ_DD.dll" "$built_dll"
same "$first/build/windows/bin/k2vhost.exe" "$built_host"
same "$first/build/windows/bin/trace/K2VXJQ_DD.dll" "$built_trace"
[ "$failures" -eq 0 ] && rm -rf "$work"
exit "$failures"
