#!/usr/bin/env bash
# Times a whole template run through tools/template-run (a fresh drive and its
# own office): 300 reports of about 200 dimensions over 500 assignments into
# an .xlsx, without comments and with them.
#   bench/templates/template_run.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
reports=()
for i in $(seq 1 300); do
  "$build"/tools/report-gen rtf --lines 1100 --seed "$i" "$dir/r$i.rtf"
  reports+=(--report "$dir/r$i.rtf")
done
/usr/bin/python3 "$root"/tests/templates/peer_workbook.py make "$dir/plantilla.xlsx"
# 500 assignments, three axes of each dimension, one per row of column B;
# the column heads as the results grid of the Spanish installation names them.
/usr/bin/python3 - "$dir/plantilla.plt" <<'PY'
import sys
lines = ["Plantilla", "", " 500 "]
k = 0
n = 0
while k < 500:
    n += 1
    label, axes = (f"LOC{n} PNT{n}", "XYZ") if n % 2 else (f"DIA{n} CIR{n}", "DXY")
    for axis in axes:
        if k == 500:
            break
        items = [f" {v} " for v in (5, 1, 1, k, 0, 0, 0)] + [label, axis, "MED"]
        line = ""
        for i, item in enumerate(items):
            if i:
                line += " " * ((len(line) // 14 + 1) * 14 - len(line))
            line += item
        lines.append(line)
        k += 1
open(sys.argv[1], "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
for option in none comments; do
  extra=()
  [ "$option" = comments ] && extra=(--option comments)
  start=$(date +%s.%N)
  "$build"/tools/template-run --workbook "$dir/plantilla.xlsx" --sheet 2 --template "$dir/plantilla.plt" \
    --out "$dir/out-$option.xlsx" "${extra[@]}" "${reports[@]}" > "$dir/out-$option.jsonl" 2> "$dir/err-$option.txt" || true
  end=$(date +%s.%N)
  printf '%s: %.1f s, %s assignments, %s grid cells, saved: %s\n' "$option" "$(echo "$end - $start" | bc)" \
    "$(grep -c '"kind":"assignment"' "$dir/out-$option.jsonl")" "$(grep -c '"kind":"grid"' "$dir/out-$option.jsonl")" \
    "$(grep -c '"kind":"saved"' "$dir/out-$option.jsonl")"
  grep -h "the run took" "$dir/err-$option.txt" || true
done
