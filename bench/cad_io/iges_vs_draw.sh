#!/usr/bin/env bash
# The IGES read through the File menu beside OpenCASCADE's igesread (DRAW,
# batch mode) on the same file, each a whole process timed by /usr/bin/time:
#   bench/cad_io/iges_vs_draw.sh [BUILD_DIR] [POINTS]
# The file of POINTS point entities (default 10^6, about 243 MB) is made once
# under the temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
points=${2:-1000000}
dir=${TMPDIR:-/tmp}/iges_vs_draw
mkdir -p "$dir"
file=$dir/points_$points.igs
[ -s "$file" ] || "$build/bench/cad_io/iges_menu_read" --points "$points" "$file"
printf 'pload MODELING XSDRAW\nigesread %s r *\n' "$file" > "$dir/read.tcl"
echo "file: $file ($(stat -c %s "$file") bytes)"
echo "== iges_menu_read (the File menu's road)"
/usr/bin/time -f "wall %e s, peak %M KB" "$build/bench/cad_io/iges_menu_read" "$file"
echo "== igesread (DRAW)"
/usr/bin/time -f "wall %e s, peak %M KB" "$root/scripts/draw" "$dir/read.tcl" > /dev/null
