#!/usr/bin/env bash
# Runs the asset builder into a staging folder, then packs each datafile listed in
# its manifest with `dat`, in manifest order (no sorting, so object numbers are the
# order of the lines), and copies the plain files into the runtime folder.
set -euo pipefail
builder=$1; dat=$2; stage=$3; out=$4
rm -rf "$stage"
mkdir -p "$stage" "$out"
"$builder" "$stage"
manifest=$stage/manifest.txt
# Manifest lines: DATFILE TYPE SOURCE   (DATFILE relative to the runtime folder)
declare -A seen=()
while read -r datfile type src; do
  [ -z "${datfile:-}" ] && continue
  case "$datfile" in \#*) continue;; esac
  target=$out/$datfile
  mkdir -p "$(dirname "$target")"
  if [ -z "${seen[$datfile]:-}" ]; then rm -f "$target"; seen[$datfile]=1; fi
  "$dat" -a -n0 -c1 -s1 -bpp 8 -t "$type" "$target" "$stage/files/$src" >/dev/null
done < "$manifest"
# Plain files (pictures, text tables, maps, packed colour tables) go as they are.
if [ -d "$stage/plain" ]; then
  cp -r "$stage/plain/." "$out/"
fi
