#!/usr/bin/env bash
# Every benchmark that the programs list has a target row in the report, and every
# row names a benchmark that exists. The programs list the whole-show benchmarks of a
# full run too.
#
#   check_names.sh PROGRAMS.txt REPORT
set -euo pipefail
names=$(mktemp /tmp/vorlak-bench-names.XXXXXX)
trap 'rm -f "$names"' EXIT
while read -r program; do
    # Only the lines the listing prints for its benchmarks (some programs say more).
    VORLAK_BENCH_FULL=1 "$program" --benchmark_list_tests | grep -E '^[A-Za-z_][A-Za-z0-9_]*/|^BM_' >>"$names"
done <"$1"
"$2" --check-names "$names"
