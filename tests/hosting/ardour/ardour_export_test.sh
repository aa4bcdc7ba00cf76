#!/usr/bin/env bash
# Ardour, a host that is not JUCE, loads the built VST3 headless: ardour7-lua with the dummy audio
# back end builds a session (render_session.lua), exports it without and with the plug-in, and
# frayloom_host_kit judges the two files. Everything lives in a scratch HOME under WORK_DIR.
#
#   ardour_export_test.sh HOST_KIT VST3_BUNDLE WORK_DIR
set -euo pipefail

kit="${1:?usage: ardour_export_test.sh HOST_KIT VST3_BUNDLE WORK_DIR}"
bundle="$(cd "${2:?VST3 bundle}" && pwd)"
work="${3:?work dir}"
here="$(cd "$(dirname "$0")" && pwd)"

ardour_lib=/usr/lib/ardour7
scanner="$ardour_lib/ardour-vst3-scanner"
for tool in ardour7-lua "$scanner"; do
  command -v "$tool" >/dev/null || { echo "$tool missing: install ardour (scripts/setup)"; exit 1; }
done

# Two bars at 100 BPM: sixteenths of 7200 samples at 48 kHz.
bpm=100
rate=48000
samples=230400

rm -rf "$work"
mkdir -p "$work/home/.vst3"
export HOME="$work/home"
ln -s "$bundle" "$HOME/.vst3/Frayloom Pro.vst3"

# Ardour finds VST3 plug-ins through the scanner's cache.
LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$scanner" -f -q "$HOME/.vst3/Frayloom Pro.vst3"
cache="$(find "$HOME/.cache/ardour7/vst" -name '*.v3i' -print -quit)"
[ -n "$cache" ] || { echo "the VST3 scanner wrote no cache"; exit 1; }
uid="$(sed -n '/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/{s//\1/p;q}' "$cache")"
[ -n "$uid" ] || { echo "no class ID in $cache"; cat "$cache"; exit 1; }
echo "scanned: class $uid"

# The plug-in state the session will carry, in the form Ardour keeps a VST3 state: a preset stream.
"$kit" preset "$uid" "$work/state.vstpreset"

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

# The headless session may crash on its way out after an export, whatever plug-in it holds:
# the session file and the exported files are what count.
run_phase() {
  {
    echo "phase = \"$1\""
    echo "work = \"$work\""
    echo "bpm = $bpm"
    echo "rate = $rate"
    echo "samples = $samples"
    echo "export_preset = \"$export_preset\""
    cat "$here/render_session.lua"
  } > "$work/$1.lua"
  set +e
  (cd "$work" && timeout 300 ardour7-lua "$1.lua") > "$work/$1.log" 2>&1
  local status=$?
  set -e
  grep -E '^render_session|Error' "$work/$1.log" || true
  echo "ardour7-lua $1: exit status $status"
}

run_phase build
session_file="$work/session/hosttest.ardour"
[ -f "$session_file" ] || { echo "Ardour saved no session"; tail -40 "$work/build.log"; exit 1; }

# Ardour keeps the plug-in's state in the session as base64 of that stream; put ours there.
grep -q '<chunk>[^<]*</chunk>' "$session_file" || { echo "no plug-in state in the session file"; exit 1; }
state="$(base64 -w0 "$work/state.vstpreset")"
sed -i "s|<chunk>[^<]*</chunk>|<chunk>$state</chunk>|" "$session_file"

run_phase render
dry="$(find "$work/dry" -name '*.wav' -print -quit 2>/dev/null)"
wet="$(find "$work/wet" -name '*.wav' -print -quit 2>/dev/null)"
if [ -z "$dry" ] || [ -z "$wet" ]; then
  echo "Ardour exported no files"
  tail -40 "$work/render.log"
  exit 1
fi
"$kit" check "$dry" "$wet" "$bpm" "$samples"
