#!/usr/bin/env bash
# Two builds' VDA-FS reads through the File menu, side by side: each round
# reads the 10^6 short curves with the first build, then the second, then
# the part-like long curves the same way, every read a fresh process of
# file_menu_read on a fresh drive with the files in the page cache, so that
# a host that slows down or speeds up weighs on both builds alike:
#   bench/cad_io/vda_menu_rounds.sh BEFORE AFTER [ROUNDS] [OUT]
# BEFORE and AFTER are build folders or file_menu_read programs; ROUNDS
# defaults to 30; OUT keeps the round lines (seconds, in that order). At the
# end: the median of each column, the median over rounds of after/before,
# and the second build's rate in MB/s.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE AFTER [ROUNDS] [OUT]" >&2
  exit 2
fi
program() {
  if [ -d "$1" ]; then echo "$1/bench/cad_io/file_menu_read"; else echo "$1"; fi
}
before=$(program "$1")
after=$(program "$2")
rounds=${3:-30}
out=${4:-$(mktemp)}
for p in "$before" "$after"; do
  [ -x "$p" ] || { echo "$0: no file_menu_read at $p" >&2; exit 2; }
done
dir=${TMPDIR:-/tmp}
short=$dir/million_curves.vda
long=$dir/long_curves.vda
# Without a file the bench writes its own under the temporary folder.
[ -s "$short" ] || "$after" vda > /dev/null 2>&1
[ -s "$long" ] || "$after" vda-long > /dev/null 2>&1
for f in "$short" "$long"; do
  [ -s "$f" ] || { echo "$0: could not write $f" >&2; exit 1; }
  cat "$f" > /dev/null
done

# The read's own wall time, as the bench prints it.
seconds() {
  local t
  t=$("$1" vda "$2" 2>/dev/null | sed -n 's/^read through the menu: \([0-9.]*\) s.*/\1/p')
  [ -n "$t" ] || { echo "$0: $1 printed no time for $2" >&2; exit 1; }
  echo "$t"
}

: > "$out"
echo "round  short before  short after  long before  long after"
for r in $(seq 1 "$rounds"); do
  line=$r
  for f in "$short" "$long"; do
    for p in "$before" "$after"; do
      t=$(seconds "$p" "$f")
      line="$line $t"
    done
  done
  echo "$line" >> "$out"
  echo "$line"
done

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# One file's line: its columns' medians, the ratio and the second build's rate.
summary() {
  local before after
  before=$(awk -v c="$2" '{ print $c }' "$out" | median)
  after=$(awk -v c="$3" '{ print $c }' "$out" | median)
  awk -v name="$1" -v b="$before" -v a="$after" -v bytes="$(stat -c %s "$4")" \
    -v r="$(awk -v x="$3" -v y="$2" '{ print $x / $y }' "$out" | median)" \
    'BEGIN { printf "%-6s before %.3f s, after %.3f s, after/before %.3f, after %.1f MB/s\n", name ":", b, a, r, bytes / 1e6 / a }'
}
echo "medians of $rounds rounds (rounds in $out):"
summary short 2 3 "$short"
summary long 4 5 "$long"
