#!/usr/bin/env bash
# Configures and builds tests/build/consumer, a project that adds this one with add_subdirectory and links
# frayloom_core, then runs it.
#
#   consumer_test.sh SOURCE_ROOT BUILD_DIR [BUILD_TYPE]
set -euo pipefail

root="${1:?usage: consumer_test.sh SOURCE_ROOT BUILD_DIR [BUILD_TYPE]}"
build="${2:?usage: consumer_test.sh SOURCE_ROOT BUILD_DIR [BUILD_TYPE]}"
type="${3:-Release}"

cmake -S "$root/tests/build/consumer" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DFRAYLOOM_DIR="$root" >/dev/null
cmake --build "$build" -j "$(nproc)" --target frayloom_consumer
"$build/frayloom_consumer"
