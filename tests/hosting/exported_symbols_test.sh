#!/usr/bin/env bash
# What the built plug-in binaries offer a host's dynamic linker: their entry points and nothing else,
# and no plug-in hosting code inside (JUCE's VST3 and LV2 hosting, lilv and its libraries), which a
# host with its own copies could otherwise bind to.
#
#   exported_symbols_test.sh VST3_BINARY LV2_BINARY
set -uo pipefail

vst3="${1:?usage: exported_symbols_test.sh VST3_BINARY LV2_BINARY}"
lv2="${2:?usage: exported_symbols_test.sh VST3_BINARY LV2_BINARY}"
failures=0

command -v nm >/dev/null || { echo "nm missing: install binutils"; exit 1; }

# binary, expected exports (sorted, one per line)
expect_exports() {
  local binary="$1" expected="$2" actual
  [ -f "$binary" ] || { echo "  FAIL no binary at $binary"; failures=$((failures + 1)); return; }
  actual="$(nm -D --defined-only "$binary" | awk '{print $3}' | sort)"
  if [ "$actual" = "$expected" ]; then
    echo "  ok   $(basename "$binary") exports only: $(echo $expected)"
  else
    echo "  FAIL $(basename "$binary") exports $(echo "$actual" | wc -l) symbols, expected only: $(echo $expected)"
    grep -vxF "$expected" <<<"$actual" | sed -n '1,10s/^/         /p'
    failures=$((failures + 1))
  fi
}

# The full symbol table, local symbols included, names no hosting code.
expect_no_hosting() {
  local binary="$1" table hosting
  table="$(nm -C --defined-only "$binary" 2>/dev/null)"
  if [ -z "$table" ]; then
    echo "  FAIL $(basename "$binary") has no symbol table to check"
    failures=$((failures + 1))
    return
  fi
  hosting="$(grep -m5 -E ' (lilv|serd|sord|sratom|zix)_|juce::(VST3PluginFormat|LV2PluginFormat|lv2_host)' <<<"$table")"
  if [ -z "$hosting" ]; then
    echo "  ok   $(basename "$binary") holds no plug-in hosting code"
  else
    echo "  FAIL $(basename "$binary") holds plug-in hosting code:"
    echo "$hosting" | sed 's/^/         /'
    failures=$((failures + 1))
  fi
}

expect_exports "$vst3" "$(printf '%s\n' GetPluginFactory ModuleEntry ModuleExit)"
expect_exports "$lv2" "$(printf '%s\n' lv2_descriptor lv2ui_descriptor)"
expect_no_hosting "$vst3"
expect_no_hosting "$lv2"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
