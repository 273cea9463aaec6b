#!/usr/bin/env bash
# Start-up to the visible main window: starts the workbench on a fresh drive
# with the general application as the only one enabled, and measures the time
# until its main window is mapped on a virtual X server. Prints each run and
# the median.
#   bench/startup.sh [runs]      (BUILD_DIR defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/src/ktr-workbench"
[ -x "$BIN" ] || { echo "build first: $BIN is missing" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB_PID=
# Only the processes started here are signalled, and only by a real id.
trap '[ -n "$XVFB_PID" ] && [ "$XVFB_PID" -gt 0 ] && kill "$XVFB_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
"$BUILD_DIR/tools/make-installation" "$WORK/drive_c" >/dev/null
printf '2 SI \x27general\r\n' > "$WORK/drive_c/K_T_R/data/lisdeapli.dat"

DISPLAY_NUM=:$((100 + RANDOM % 100))
Xvfb "$DISPLAY_NUM" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
sleep 0.5

times=()
for i in $(seq 1 "$RUNS"); do
  start=$(date +%s%N)
  DISPLAY=$DISPLAY_NUM KTR_DRIVE_C="$WORK/drive_c" XDG_RUNTIME_DIR="$WORK" "$BIN" >/dev/null 2>&1 &
  pid=$!
  # The main window is the one that carries the Vorlan class of windows.
  until DISPLAY=$DISPLAY_NUM xwininfo -root -tree 2>/dev/null | grep -q '"ktr-workbench"'; do
    sleep 0.005
    if ! kill -0 "$pid" 2>/dev/null; then echo "the workbench ended early" >&2; exit 1; fi
  done
  end=$(date +%s%N)
  [ "$pid" -gt 0 ] && kill "$pid"; wait "$pid" 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: $ms ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median start-up to visible main window: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms"
