#!/usr/bin/env bash
# What lilv's tools (lv2ls, lv2info) read from the built LV2 bundle: the plug-in's URI and name,
# its ports, the features a host must provide, its program; the parameters the bundle declares; its
# version, which is the project's, and which makes lilv take it over an older copy of the plug-in.
#
#   lv2_describe_test.sh BUNDLE_DIR PROJECT_VERSION
set -uo pipefail

usage="usage: lv2_describe_test.sh BUNDLE_DIR PROJECT_VERSION"
bundle="$(cd "${1:?$usage}" && pwd)"
version="${2:?$usage}"
uri="urn:frayloom:pro"
failures=0
ok() { echo "  ok   $1"; }
bad() { echo "  FAIL $1"; failures=$((failures + 1)); }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

for tool in lv2ls lv2info; do
  command -v "$tool" >/dev/null || { echo "$tool missing: install lilv-utils (scripts/setup)"; exit 1; }
done
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle"; exit 1; }

# Only the built bundle's folder: nothing installed on the machine takes part.
export LV2_PATH
LV2_PATH="$(cd "$bundle/.." && pwd)"

listed="$(lv2ls)"
check "lv2ls lists exactly $uri" '[ "$listed" = "$uri" ]'

info="$(lv2info "$uri" 2>&1)"
echo "$info" | sed -n '1,12p' | sed 's/^/    /'

# The text goes in as here-strings and readers quit on their own, never a pipe into a reader that stops
# early: under pipefail the writer's SIGPIPE would fail a check whose text holds the match.
field() { sed -n "/^[[:space:]]*$1:[[:space:]]*/{s///p;q}" <<<"$info"; }
check "name \"Frayloom Pro\"" '[ "$(field Name)" = "Frayloom Pro" ]'
check "class Plugin (an effect, not an instrument)" '[ "$(field Class)" = "Plugin" ]'
check "author Frayloom" '[ "$(field Author)" = "Frayloom" ]'
check "latency reported by a port" 'grep -q "Has latency:.*yes" <<<"$info"'

# Required features: exactly the three that JUCE's LV2 client needs and every LV2 host offers.
required="$(echo "$info" | awk '/Required Features:/ {f=1; sub(/.*Required Features:[[:space:]]*/, ""); print; next}
                                 f && /^[[:space:]]+http/ {gsub(/^[[:space:]]+/, ""); print; next} {f=0}' | sort)"
expected_required="$(printf '%s\n' http://lv2plug.in/ns/ext/buf-size#boundedBlockLength \
  http://lv2plug.in/ns/ext/options#options http://lv2plug.in/ns/ext/urid#map | sort)"
check "required features: boundedBlockLength, options, urid:map" '[ "$required" = "$expected_required" ]'
check "state interface for saving the plug-in's state" 'grep -q "ext/state#interface" <<<"$info"'
check "program \"Default\" as the bundle's preset" 'grep -q "Default" <<<"$(sed -n "/Presets:/,/Port 0:/p" <<<"$info")"'

# Ports: index, symbol and type, in order.
ports="$(echo "$info" | awk '/^[[:space:]]*Port [0-9]+:/ {if (n != "") print n " " s " " t; n=$2; s=""; t=""; next}
                             /Symbol:/ {s=$2}
                             /Type:/ {t=t $2} /^[[:space:]]+http.*(Port|InputPort|OutputPort)$/ {t=t $1}
                             END {if (n != "") print n " " s " " t}')"
port_line() { echo "$ports" | awk -v n="$1:" '$1 == n'; }
has_port() {
  local line; line="$(port_line "$1")"
  [ -n "$line" ] && [ "$(echo "$line" | awk '{print $2}')" = "$2" ] || return 1
  shift 2
  for kind in "$@"; do grep -q "$kind" <<<"$line" || return 1; done
}
check "port 0 audio_in_1: audio input"   'has_port 0 audio_in_1 lv2core#AudioPort lv2core#InputPort'
check "port 1 audio_in_2: audio input"   'has_port 1 audio_in_2 lv2core#AudioPort lv2core#InputPort'
check "port 2 audio_out_1: audio output" 'has_port 2 audio_out_1 lv2core#AudioPort lv2core#OutputPort'
check "port 3 audio_out_2: audio output" 'has_port 3 audio_out_2 lv2core#AudioPort lv2core#OutputPort'
check "port 4 in: atom input (MIDI, transport, parameters)" 'has_port 4 in atom#AtomPort lv2core#InputPort'
check "port 5 out: atom output"          'has_port 5 out atom#AtomPort lv2core#OutputPort'
check "port 6 latency: control output"   'has_port 6 latency lv2core#ControlPort lv2core#OutputPort'
check "port 9 time: atom input"          'has_port 9 time atom#AtomPort lv2core#InputPort'
[ -n "${DEBUG_PORTS:-}" ] && echo "$ports"
check "ten ports"                        '[ "$(echo "$ports" | wc -l)" -eq 10 ]'
check "no MIDI output port"              '! grep -qi "midi_out" <<<"$info"'

# The atom input takes MIDI and the host's time position; the 43 parameters in host order.
dsp="$bundle/dsp.ttl"
supports="$(awk '/atom:supports/,/;/' "$dsp")"
check "atom input supports MIDI events and time positions" \
  'grep -q midi:MidiEvent <<<"$supports" && grep -q time:Position <<<"$supports"'
# Ardour gives a plug-in's MIDI input on an audio track no buffer, and so no position: the time input
# takes positions only, and a host may leave it unconnected.
time_port="$(awk '/lv2:symbol "time"/ {f=1} {block = block $0 "\n"} /^\t\] [,;]/ {if (f) {printf "%s", block; exit} block=""}' "$dsp")"
check "time input supports time positions only, connection optional" \
  'grep -q "atom:supports time:Position ;" <<<"$time_port" && ! grep -q "midi:" <<<"$time_port" && grep -q "lv2:connectionOptional" <<<"$time_port"'
writable="$(awk '/patch:writable/ {f=1; next} f {gsub(/[ \t,;.]/, ""); if ($0 != "") print; if (/readable/) f=0} /patch:readable/ {f=0}' "$dsp" | grep '^plug:' | sed 's/^plug://' | tr '\n' ' ')"
expected_params="inGain outGain mix routing safety run tempo switch midi sliceOn sliceMix slicePattern freeze"
expected_params+=" sliceTrack1 sliceTrack2 sliceTrack3 sliceTrack4 sliceTrack5 sliceTrack6 paintOn paintMix paintPattern"
for i in $(seq 1 16); do expected_params+=" lane$i"; done
expected_params+=" macro1 macro2 macro3 macro4 mixMode "
check "43 writable parameters with their IDs in host order" '[ "$writable" = "$expected_params" ]'

# The version hosts compare: lv2:minorVersion and lv2:microVersion are the project's minor and patch
# numbers (the major one belongs to the URI), and the release named is the project's.
IFS=. read -r _ minor micro <<<"$version"
check "version $version: minorVersion $minor, microVersion $micro, release \"$version\"" \
  'grep -qx "[[:space:]]*lv2:minorVersion $minor ;" "$dsp" && grep -qx "[[:space:]]*lv2:microVersion $micro ;" "$dsp" &&
   grep -qx "[[:space:]]*doap:revision \"$version\" ;" "$dsp"'

# An older copy of the plug-in found too, as a user who installed 1.0.0 in ~/.lv2 meets it: lilv keeps one
# plug-in per URI, the newer by that version, wherever on LV2_PATH each lies. The copy is this bundle as
# 1.0.0 was: version 0.0, no time input.
older="$(mktemp -d)"
trap 'rm -rf "$older"' EXIT
mkdir -p "$older/old" "$older/new"
cp -r "$bundle" "$older/old/"
ln -s "$bundle" "$older/new/$(basename "$bundle")"
old_dsp="$older/old/$(basename "$bundle")/dsp.ttl"
sed -i -e 's/^\([[:space:]]*lv2:minorVersion\) [0-9]* ;/\1 0 ;/' -e 's/^\([[:space:]]*lv2:microVersion\) [0-9]* ;/\1 0 ;/' \
  -e 's/^\([[:space:]]*doap:revision\) "[^"]*" ;/\1 "1.0.0" ;/' "$old_dsp"
# The time input is the last port: its block closes the port list.
sed -i -z 's/\t\] , \[\n[^]]*lv2:symbol "time" ;[^]]*\t\] ;/\t] ;/' "$old_dsp"
check "the older copy: version 0.0, nine ports" \
  'grep -q "lv2:minorVersion 0 ;" "$old_dsp" && [ "$(grep -c "lv2:index " "$old_dsp")" -eq "$(( $(grep -c "lv2:index " "$dsp") - 1 ))" ] &&
   ! grep -q "lv2:symbol \"time\"" "$old_dsp"'
for order in "old new" "new old"; do
  read -r first second <<<"$order"
  chosen="$(LV2_PATH="$older/$first:$older/$second" lv2info "$uri" 2>/dev/null)"
  check "older copy $([ "$first" = old ] && echo before || echo after) this bundle on LV2_PATH: lilv takes this one, with the time input" \
    'grep -q "^[[:space:]]*Bundle:.*/new/" <<<"$chosen" && grep -q "Symbol:[[:space:]]*time$" <<<"$chosen"'
done

if [ "$failures" -ne 0 ]; then
  echo "$info"
  echo "lv2 bundle: $failures check(s) failed"
  exit 1
fi
echo "lv2 bundle: all checks passed"
