#!/usr/bin/env bash
# Ardour, a host that is not JUCE, loads the built VST3 or LV2 headless: ardour7-lua with the dummy
# audio back end builds a session at a given tempo and meter (render_session.lua), exports two bars of it
# from a given sample through the plug-in, and frayloom_host_kit judges the file against the noise the
# session feeds it (timeline_noise.lua), on Ardour's own sixteenth lines. Everything lives in a scratch HOME under WORK_DIR, and everything that may
# open an X display (the VST3 scanner and Ardour load the plug-in) gets one of the test's own: JUCE falls
# back to :0.0 when DISPLAY is unset, which may be another test's private server.
#
#   ardour_export_test.sh HOST_KIT VST3|LV2 BUNDLE WORK_DIR BPM NUM/DEN TEMPO_NOTE [RUN] [START] [LOOP_END]
#
# BPM counts quarter notes a minute; TEMPO_NOTE is the note Ardour counts its tempo in (4, its default, or
# 8: 100 BPM is then 200 eighths a minute). RUN is the plug-in's Run setting, Host (default) or Always;
# START the timeline sample the export begins at (default 0): Ardour moves its transport there and tells
# the plug-in. With LOOP_END, Ardour instead plays the loop from START to LOOP_END in real time, four and
# a half times over, while a second track records the plug-in's output, which must follow the timeline
# back at each pass. The plug-in's input is noise that is a function of the timeline (timeline_noise.lua),
# so the recording tells by its content where on the timeline each of its samples was played, whatever a
# loaded machine does to the alignment of Ardour's real-time recording.
set -euo pipefail

usage="usage: ardour_export_test.sh HOST_KIT VST3|LV2 BUNDLE WORK_DIR BPM NUM/DEN TEMPO_NOTE [Host|Always] [START] [LOOP_END]"
kit="${1:?$usage}"
format="${2:?$usage}"
bundle="$(cd "${3:?$usage}" && pwd)"
work="${4:?$usage}"
bpm="${5:?$usage}"
meter="${6:?$usage}"
tempo_note="${7:?$usage}"
run="${8:-Host}"
start="${9:-0}"
loop_end="${10:-0}"
here="$(cd "$(dirname "$0")" && pwd)"

case "$format" in VST3|LV2) ;; *) echo "$usage"; exit 2 ;; esac
case "$run" in Host) params=() ;; Always) params=(run=1) ;; *) echo "$usage"; exit 2 ;; esac
case "$tempo_note" in 4|8) ;; *) echo "$usage"; exit 2 ;; esac
[[ "$meter" =~ ^([1-9][0-9]*)/(1|2|4|8|16)$ ]] || { echo "$usage"; exit 2; }
num="${BASH_REMATCH[1]}"
den="${BASH_REMATCH[2]}"

ardour_lib=/usr/lib/ardour7
scanner="$ardour_lib/ardour-vst3-scanner"
for tool in ardour7-lua "$scanner" Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool missing: install ardour and xvfb (scripts/setup)"; exit 1; }
done

# Two bars of the meter at 48 kHz.
rate=48000
samples=$(( (2 * num * 4 * rate * 60 + den * bpm / 2) / (den * bpm) ))
loop_passes=4
if [ "$loop_end" -gt 0 ] && [ "$loop_end" -le "$start" ]; then echo "$usage"; exit 2; fi

rm -rf "$work"
mkdir -p "$work/home"
work="$(cd "$work" && pwd)"   # Ardour wants an absolute session path
export HOME="$work/home"

# The test's own X server, on a display number far from the first ones: one that took the first free
# number would take :0 on a machine without a desktop, where any program that finds no DISPLAY would talk
# to it and die when it goes. Chosen at random; a number found taken (the server exits without writing
# it) is tried again. -displayfd says when the server accepts connections.
xvfb=
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 20); do
  number=$((1000 + (RANDOM * 32768 + RANDOM) % 50000))
  [ -e "/tmp/.X$number-lock" ] && continue
  : >"$work/display"
  Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
[ "$DISPLAY" != ":" ] || { echo "Xvfb gave no display"; exit 1; }

if [ "$format" = VST3 ]; then
  # Ardour finds VST3 plug-ins through the scanner's cache.
  mkdir -p "$HOME/.vst3"
  ln -s "$bundle" "$HOME/.vst3/Frayloom Pro.vst3"
  LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$scanner" -f -q "$HOME/.vst3/Frayloom Pro.vst3"
  cache="$(find "$HOME/.cache/ardour7/vst" -name '*.v3i' -print -quit)"
  [ -n "$cache" ] || { echo "the VST3 scanner wrote no cache"; exit 1; }
  uid="$(sed -n '/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/{s//\1/p;q}' "$cache")"
  [ -n "$uid" ] || { echo "no class ID in $cache"; cat "$cache"; exit 1; }
  plugin_id="Frayloom Pro"
  echo "scanned: class $uid"
else
  # Only this bundle: nothing installed on the machine takes part.
  mkdir -p "$HOME/.lv2"
  ln -s "$bundle" "$HOME/.lv2/Frayloom Pro.lv2"
  export LV2_PATH="$HOME/.lv2"
  plugin_id="$(sed -n 's/^<\(urn:[^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -1)"
  [ -n "$plugin_id" ] || { echo "no plug-in URI in $bundle/manifest.ttl"; exit 1; }
fi
# Ardour finds the test's input among the user's Lua scripts.
mkdir -p "$HOME/.config/ardour7/scripts"
cp "$here/timeline_noise.lua" "$HOME/.config/ardour7/scripts/"
tempo_text="$bpm quarter notes a minute, counted in $([ "$tempo_note" = 4 ] && echo quarters || echo eighths)"
if [ "$loop_end" -gt 0 ]; then
  echo "$format '$plugin_id' in $meter at $tempo_text, Run $run, looping from sample $start to $loop_end $loop_passes and a half times"
else
  echo "$format '$plugin_id' in $meter at $tempo_text, Run $run, $samples samples from sample $start"
fi

# Exports as 32-bit float WAV at the session rate, through Ardour's own float format.
export_preset=5f0c6f3e-9a1d-4c5e-8f2b-6d7e8a9b0c1d
mkdir -p "$HOME/.config/ardour7/export"
cat > "$HOME/.config/ardour7/export/host-test.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$export_preset" name="Host test float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
XML

# Ardour 7.3 corrupts its heap now and then around its exports, whatever plug-in the session holds (also
# with its own a-comp and a-reverb in place of ours), more often on a loaded machine: glibc then aborts
# it, mostly while it sets up a second export in the same process or frees an export's channels as it
# closes the session, now and then inside a first export. Each run of Ardour therefore exports once at
# most, and prints its last line when its work is saved and its file complete: what it leaves then is
# what counts, however Ardour ends after that line. A run that ends before its last line fails the test,
# except an export that glibc aborted on a corrupted heap after the session loaded: that one export runs
# once more, its log kept. Any other signal, a second abort or an abort in any other phase fails.
glibc_heap='^(free\(\)|double free or corruption|corrupted (size|double-linked)|munmap_chunk\(\)|malloc\(\)|malloc_consolidate\(\)|realloc\(\)|Fatal glibc error: malloc)'
run_phase() {
  local phase="$1" last_line="$2" attempt status heap
  {
    echo "phase = \"$phase\""
    echo "work = \"$work\""
    echo "bpm = $bpm"
    echo "tempo_note = $tempo_note"
    echo "num = $num"
    echo "den = $den"
    echo "rate = $rate"
    echo "start = $start"
    echo "samples = $samples"
    echo "loop_end = $loop_end"
    echo "loop_passes = $loop_passes"
    echo "export_preset = \"$export_preset\""
    echo "format = \"$format\""
    echo "plugin_id = \"$plugin_id\""
    cat "$here/render_session.lua"
  } > "$work/$phase.lua"
  for attempt in 1 2; do
    set +e
    (cd "$work" && timeout 600 ardour7-lua "$phase.lua") > "$work/$phase.log" 2>&1
    status=$?
    set -e
    grep -E '^render_session|Error' "$work/$phase.log" || true
    echo "ardour7-lua $phase: exit status $status"
    grep -q "^render_session: $last_line" "$work/$phase.log" && return 0
    heap="$(grep -m1 -E "$glibc_heap" "$work/$phase.log" || true)"
    if [ "$attempt" = 1 ] && [ "$status" = 134 ] && [ -n "$heap" ] && [ "$phase" = wet ] \
       && grep -q '^render_session: plug-in ' "$work/$phase.log"; then
      mv "$work/$phase.log" "$work/$phase-aborted.log"
      rm -rf "${work:?}/$phase"
      echo "glibc aborted Ardour in the $phase export: \"$heap\" ($work/$phase-aborted.log); the export runs once more"
      continue
    fi
    echo "Ardour ended before the $phase was done ($work/$phase.log):"
    tail -20 "$work/$phase.log"
    exit 1
  done
}

run_phase build "built with"
session_file="$work/session/hosttest.ardour"
[ -f "$session_file" ] || { echo "Ardour saved no session"; tail -40 "$work/build.log"; exit 1; }
# Ardour connects each new track's inputs to the back end's capture ports on a thread of its own, at times
# after the build has chosen the recording track's inputs. Nothing here is captured from outside: without
# those connections the recording is the plug-in's output alone, and no capture latency of the back end
# shifts it (with one, Ardour also misplaces the part of a cycle after the loop's end in the recording).
sed -i '/<Connection other="system:capture_[0-9]*"\/>/d' "$session_file"

# The plug-in state the session carries, where each format keeps it: for the VST3 a preset stream in
# the session file (base64), for the LV2 the state directory Ardour wrote under plugins/.
if [ "$format" = VST3 ]; then
  "$kit" preset "$uid" "$work/state.vstpreset" "${params[@]}"
  grep -q '<chunk>[^<]*</chunk>' "$session_file" || { echo "no plug-in state in the session file"; exit 1; }
  state="$(base64 -w0 "$work/state.vstpreset")"
  sed -i "s|<chunk>[^<]*</chunk>|<chunk>$state</chunk>|" "$session_file"
else
  ttl="$(grep -l 'StateString' $(find "$work/session/plugins" -name '*.ttl') /dev/null | head -1)"
  [ -n "$ttl" ] || { echo "no LV2 state in the session"; exit 1; }
  "$kit" lv2state "$ttl" "${params[@]}"
fi

if [ "$loop_end" -gt 0 ]; then
  grep -q 'flags="IsRangeMarker"' "$session_file" || { echo "no range for the loop in the session file"; exit 1; }
  sed -i 's|flags="IsRangeMarker"|flags="IsAutoLoop,IsHidden"|' "$session_file"
  run_phase loop "recorded"
  left="$(find "$work/session/interchange" -name '*Rec*%L.wav' -print -quit)"
  right="$(find "$work/session/interchange" -name '*Rec*%R.wav' -print -quit)"
  if [ -z "$left" ] || [ -z "$right" ] || [ ! -f "$work/grid.txt" ]; then
    echo "Ardour recorded nothing"
    tail -40 "$work/loop.log"
    exit 1
  fi
  "$kit" loopcheck "$left" "$right" "$work/grid.txt" "$bpm" "$start" "$loop_end"
  exit
fi

run_phase wet "exported wet"
wet="$(find "$work/wet" -name '*.wav' -print -quit 2>/dev/null)"
if [ -z "$wet" ] || [ ! -f "$work/grid.txt" ]; then
  echo "Ardour exported no files"
  tail -40 "$work/wet.log"
  exit 1
fi
"$kit" check "$wet" "$work/grid.txt" "$bpm" "$samples" "$start"
