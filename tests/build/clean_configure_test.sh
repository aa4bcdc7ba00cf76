#!/usr/bin/env bash
# The first thing a newcomer runs configures the project afresh, as scripts/build does: it must print
# no CMake warning or error.
#
#   clean_configure_test.sh SOURCE_ROOT SCRATCH_BUILD_DIR
set -uo pipefail

root="${1:?usage: clean_configure_test.sh SOURCE_ROOT SCRATCH_BUILD_DIR}"
dir="${2:?usage: clean_configure_test.sh SOURCE_ROOT SCRATCH_BUILD_DIR}"

rm -rf "$dir"
mkdir -p "$dir"
log="$dir/configure.log"
if ! cmake -S "$root" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
  cat "$log"
  echo "FAIL configure failed"
  exit 1
fi
if grep -q "CMake Warning\|CMake Deprecation Warning\|CMake Error" "$log"; then
  grep -A6 "CMake Warning\|CMake Deprecation Warning\|CMake Error" "$log"
  echo "FAIL configure printed the above"
  exit 1
fi
echo "ok   configure printed no warning"
rm -rf "$dir"
