#!/usr/bin/env bash
# Start-up to the painted drawing area: starts the workbench on a fresh drive
# with one application enabled (the general one by default) and measures the
# time until a pixel inside its drawing area is painted on a virtual X
# server, not merely until the window is mapped (a mapped window is black
# until its first paint). Prints each run, with the time to the mapped
# window beside it, and the medians.
#   bench/startup.sh [runs] [application]      (BUILD_DIR defaults to build)
# The probe point is a fraction of the window's size (PROBE_X, PROBE_Y),
# inside the drawing area in every application's layout.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
APP=${2:-2}
BUILD_DIR=${BUILD_DIR:-build}
PROBE_X=${PROBE_X:-0.55}
PROBE_Y=${PROBE_Y:-0.45}
BIN="$BUILD_DIR/src/ktr-workbench"
[ -x "$BIN" ] || { echo "build first: $BIN is missing" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB_PID=
# Only the processes started here are signalled, and only by a real id.
trap '[ -n "$XVFB_PID" ] && [ "$XVFB_PID" -gt 0 ] && kill "$XVFB_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
"$BUILD_DIR/tools/make-installation" "$WORK/drive_c" >/dev/null
printf '%s SI \x27bench\r\n' "$APP" > "$WORK/drive_c/K_T_R/data/lisdeapli.dat"

# The server picks a free display itself and writes its number once it
# accepts clients (a number guessed here could be another run's server,
# which may end under this one); it does not reset when a run's program
# ends, so the next run does not find it resetting.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 200); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$WORK/display" ] || { echo "Xvfb gave no display within 10 s" >&2; exit 1; }
DISPLAY_NUM=:$(head -n 1 "$WORK/display")

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# The id of the main window once it is mapped, or nothing: the largest
# visible window of the program (the side forms are small or unmapped).
main_window() {
  local best=0 id= w h
  for win in $(DISPLAY=$DISPLAY_NUM xdotool search --onlyvisible --classname ktr-workbench 2>/dev/null); do
    read -r w h < <(DISPLAY=$DISPLAY_NUM xwininfo -id "$win" 2>/dev/null |
      awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w + 0, h + 0}')
    if [ "${w:-0}" -ge 200 ] && [ "${h:-0}" -ge 200 ] && [ $((w * h)) -gt "$best" ]; then
      best=$((w * h))
      id=$win
    fi
  done
  [ -n "$id" ] && echo "$id"
  return 0
}
# The colour of the probe pixel of window $1 as rrggbb, or nothing.
probe() {
  local geo w h
  geo=$(DISPLAY=$DISPLAY_NUM xwininfo -id "$1" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}' || true)
  read -r w h <<<"$geo"
  [ -n "${w:-}" ] && [ "$w" -gt 1 ] || return 0
  local x y
  x=$(awk -v w="$w" -v f="$PROBE_X" 'BEGIN {printf "%d", w * f}')
  y=$(awk -v h="$h" -v f="$PROBE_Y" 'BEGIN {printf "%d", h * f}')
  DISPLAY=$DISPLAY_NUM import -silent -window "$1" -crop "1x1+$x+$y" txt:- 2>/dev/null |
    awk 'NR == 2 {for (i = 1; i <= NF; i++) if ($i ~ /^#/) {print tolower(substr($i, 2, 6)); exit}}'
}

painted_times=()
mapped_times=()
for i in $(seq 1 "$RUNS"); do
  start=$(now_ms)
  DISPLAY=$DISPLAY_NUM KTR_DRIVE_C="$WORK/drive_c" XDG_RUNTIME_DIR="$WORK" "$BIN" >"$WORK/run.log" 2>&1 &
  pid=$!
  id=
  mapped=
  painted=
  round=0
  while [ -z "$painted" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      echo "the workbench ended early (status $status) in run $i:" >&2
      tail -n 5 "$WORK/run.log" >&2
      exit 1
    fi
    # Looked for again every fifth round while nothing is painted: a side
    # form of 200 pixels or more can be mapped before the main window and
    # then lie under it, black.
    if [ -z "$id" ] || [ $((round % 5)) -eq 4 ]; then
      id=$(main_window || true)
      [ -n "$id" ] && [ -z "$mapped" ] && mapped=$(( $(now_ms) - start ))
    fi
    round=$((round + 1))
    if [ -n "$id" ]; then
      colour=$(probe "$id" || true)
      # An unpainted window shows black; the drawing area's background is not.
      if [ -n "$colour" ] && [ "$colour" != "000000" ]; then painted=$(( $(now_ms) - start )); fi
    fi
    [ -n "$painted" ] || sleep 0.005
    if [ $(( $(now_ms) - start )) -gt 180000 ]; then echo "no paint within 180 s" >&2; exit 1; fi
  done
  [ "$pid" -gt 0 ] && kill "$pid"; wait "$pid" 2>/dev/null || true
  painted_times+=("$painted")
  mapped_times+=("$mapped")
  echo "run $i: drawing area painted at $painted ms (window mapped at $mapped ms)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
echo "median start-up to painted drawing area: $(median "${painted_times[@]}") ms (mapped: $(median "${mapped_times[@]}") ms)"
