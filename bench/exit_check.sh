#!/usr/bin/env bash
# Runs one benchmark of every group (the name before the first '/') briefly, each in a process of its
# own, and expects every process to print its result and exit 0: a script that reads the exit code
# must be able to trust a run, including what the program does after the results are printed.
#
#   exit_check.sh FRAYLOOM_BENCH
set -uo pipefail

bench="${1:?usage: exit_check.sh FRAYLOOM_BENCH}"
export NIB_BENCH_SECONDS=1  # the host-session benchmark's wall time

list="$("$bench" --benchmark_list_tests)" || { echo "FAIL --benchmark_list_tests exited $?"; exit 1; }
# Here-strings, never a pipe into a reader that stops early: under pipefail the writer's SIGPIPE
# would fail a run that passed.
firsts="$(awk -F/ '!seen[$1]++' <<<"$list")"
[ -n "$firsts" ] || { echo "FAIL no benchmarks listed"; exit 1; }

# Passes on a result line that starts with the name: a filter that matches nothing exits 0 and
# prints the name only inside its complaint.
run_one() {
  local name="$1" pattern out rc
  pattern="^$(printf '%s' "$name" | sed 's/[][\.^$*+?(){}|]/\\&/g')\$"
  out="$(timeout 300 "$bench" --benchmark_filter="$pattern" --benchmark_min_time=0.01 2>&1)"
  rc=$?
  if [ $rc -eq 0 ] && awk -v n="$name " 'index($0, n) == 1 {found = 1} END {exit !found}' <<<"$out"; then
    echo "  ok   $name"
  else
    echo "  FAIL $name: exit $rc"
    tail -5 <<<"$out" | sed 's/^/       /'
  fi
}
export -f run_one
export bench

# Four at a time (one at a time takes minutes); the ctest reserves four slots to match.
results="$(xargs -d '\n' -P 4 -I{} bash -c 'run_one "$1"' _ {} <<<"$firsts")"
echo "$results"
listed=$(grep -c '' <<<"$firsts")
passed=$(grep -c '^  ok ' <<<"$results")
# Counted against the listing: a group that printed nothing, or was never run because the runs were
# cut short, has no line of its own and would pass a count of FAIL lines.
unpassed="$(comm -23 <(sort <<<"$firsts") <(sed -n 's/^  ok   //p' <<<"$results" | sort))"
[ -z "$unpassed" ] || sed 's/^/  not passed: /' <<<"$unpassed"
echo "$listed groups listed"
echo "$passed passed, $(grep -c . <<<"$unpassed") failed"
[ "$passed" -eq "$listed" ] && [ -z "$unpassed" ]
