#!/usr/bin/env bash
# Runs one benchmark of every group (the name before the first '/') briefly, each in a process of its
# own, and expects every process to exit 0: a script that reads the exit code must be able to trust
# a run, including what the program does after the results are printed.
#
#   exit_check.sh FRAYLOOM_BENCH
set -uo pipefail

bench="${1:?usage: exit_check.sh FRAYLOOM_BENCH}"
export NIB_BENCH_SECONDS=1  # the host-session benchmark's wall time

list="$("$bench" --benchmark_list_tests)" || { echo "FAIL --benchmark_list_tests exited $?"; exit 1; }
firsts="$(echo "$list" | awk -F/ '!seen[$1]++')"
[ -n "$firsts" ] || { echo "FAIL no benchmarks listed"; exit 1; }

run_one() {
  local name="$1" pattern out rc
  pattern="^$(printf '%s' "$name" | sed 's/[][\.^$*+?(){}|]/\\&/g')\$"
  out="$(timeout 300 "$bench" --benchmark_filter="$pattern" --benchmark_min_time=0.01 2>&1)"
  rc=$?
  if [ $rc -eq 0 ] && echo "$out" | grep -qF -- "$name"; then
    echo "  ok   $name"
  else
    echo "  FAIL $name: exit $rc"
    echo "$out" | tail -5 | sed 's/^/       /'
  fi
}
export -f run_one
export bench

results="$(echo "$firsts" | xargs -d '\n' -P 4 -I{} bash -c 'run_one "$1"' _ {})"
echo "$results"
passed=$(echo "$results" | grep -c '^  ok ')
failed=$(echo "$results" | grep -c '^  FAIL ')
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
