#!/usr/bin/env bash
# The Standalone app's message thread, as the system counts it, while the editor sits open in a
# real window and nothing plays: the app on a virtual X display of its own with a small window
# manager, no audio device (so the transport is stopped and the input silent), the pointer away
# from the window. Reads the main thread's processor time (user + system, /proc/<pid>/task/<tid>/stat)
# before and after the given time and prints it as a share of one core, with the whole process's.
#
#   bench/EditorStandaloneIdle.sh [slice|paint] [seconds]     (default: slice 30)
#
# Needs Xvfb, twm and xdotool (FRAYLOOM_EXTRA_PACKAGES="twm xdotool x11-utils" scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
page="${1:-slice}"
seconds="${2:-30}"
app="build/release/FrayloomPro_artefacts/Release/Standalone/Frayloom Pro"
[ -x "$app" ] || { echo "build the Standalone first (target FrayloomPro_Standalone)" >&2; exit 1; }

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

display=":$((150 + RANDOM % 50))"
Xvfb "$display" -screen 0 1920x1200x24 -noreset -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >"$scratch/twmrc"
twm -f "$scratch/twmrc" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

mkdir -p "$scratch/home"
HOME="$scratch/home" NIB_PRESET_DIR="$scratch/presets" "$app" >/dev/null 2>&1 &
app_pid=$!
pids+=($app_pid)
win=""
for _ in $(seq 150); do
  win="$(xdotool search --onlyvisible --name "Frayloom Pro" 2>/dev/null | sed -n 1p || true)"
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
sleep 3
if [ "$page" = paint ]; then
  # The PAINT tab: the editor sits below the window's title bar (27) and the muted-input notice (30).
  xdotool mousemove --window "$win" 957 138 click 1
  sleep 1
fi
xdotool mousemove 1900 1190
sleep 2

hz="$(getconf CLK_TCK)"
cpu() { awk '{ print $14 + $15 }' "$1"; }
t0="$(cpu "/proc/$app_pid/task/$app_pid/stat")"; p0="$(cpu "/proc/$app_pid/stat")"; s0="$(date +%s.%N)"
sleep "$seconds"
t1="$(cpu "/proc/$app_pid/task/$app_pid/stat")"; p1="$(cpu "/proc/$app_pid/stat")"; s1="$(date +%s.%N)"
awk -v t="$((t1 - t0))" -v p="$((p1 - p0))" -v w="$(echo "$s1 - $s0" | bc -l)" -v hz="$hz" -v page="$page" \
  'BEGIN { printf "%s page, stopped and silent: message thread %.2f %% of a core, whole process %.2f %% (%.0f s)\n", page, 100 * t / hz / w, 100 * p / hz / w, w }'
