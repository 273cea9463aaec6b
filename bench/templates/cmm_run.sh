#!/usr/bin/env bash
# Times whole template runs over Metrolog and Tutor reports through
# tools/report-dump run (a fresh drive and its own office): 100 reports of 200
# features through 200 assignments, saved as .xlsx, without comments and
# with them; and 1,000 reports through the same assignments (the reading and
# the pass into the sheet grid dominate there). The run's own time is what
# report-dump prints on stderr.
#   bench/templates/cmm_run.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 "$root"/tests/templates/peer_workbook.py make "$dir/plantilla.xlsx"
for kind in metrolog tutor; do
  for count in 100 1000; do
    mkdir -p "$dir/$kind$count"
    "$build"/tools/report-gen batch $kind --reports $count --features 200 --chars 7 --assignments 200 "$dir/$kind$count"
    # The run asks for its reports in order.
    mapfile -t reports < <(ls "$dir/$kind$count"/report* | sort -V)
    for comments in "" --comments; do
      [ "$count" = 1000 ] && [ -n "$comments" ] && continue
      printf '%s %s reports %s: ' $kind $count "${comments:-without comments}"
      "$build"/tools/report-dump $comments --sheet 2 run --assignments "$dir/$kind$count/assignments.jsonl" \
        --workbook "$dir/plantilla.xlsx" --save "$dir/out.xlsx" "${reports[@]}" 2>&1 >/dev/null | grep 'run took'
    done
  done
done
