#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and the browser page,
# runs every benchmark program one after another (arguments are passed to each, e.g.
# --benchmark_repetitions=3; --full adds the whole-show recordings, about an hour and
# a quarter more, through VORLAK_BENCH_FULL=1), then prints one table of every measure
# with its peer, the ratio and the target an issue set, and writes the table as JSON
# beside the build (build-bench/bench.json). The raw output of each program is kept in
# build-bench/bench-results/. Exits non-zero when a program failed, a measure did not
# run, or a benchmark has no target row; a target not met is reported, not a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
args=()
report=()
for arg in "$@"; do
    if [[ "$arg" == --full ]]; then
        export VORLAK_BENCH_FULL=1
        report=(--full)
    else
        args+=("$arg")
    fi
done
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_TESTS=OFF -DVORLAK_BENCH=ON \
    -DVORLAK_WERROR=OFF -DVORLAK_WEB_PAGE_DIR="$root/build-web" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlak_benchmarks
# The browser page for the page's rows, with the benchmark build's default set; where it
# cannot be built those rows say they were skipped.
if ! { "$root/scripts/deps-web.sh" && VORLAK_DEFAULT_SET_DIR="$build/show" "$root/scripts/web.sh"; } \
    >"$build/web-build.log" 2>&1; then
    echo "no browser build (see $build/web-build.log): the page's rows are skipped" >&2
    rm -f "$root/build-web/index.html"
fi

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
failed=0
while read -r program; do
    name=$(basename "$program")
    start=$SECONDS
    if "$program" "${args[@]}" --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.log" 2>&1; then
        echo "ran $name in $((SECONDS - start)) s" >&2
    else
        echo "$name failed; its output is in $results/$name.log" >&2
        failed=1
    fi
done <"$build/bench-programs.txt"

echo
status=0
"$build/bench/report/vorlak-bench-report" "${report[@]}" --json "$build/bench.json" "$results"/*.json || status=$?
echo
echo "written: $build/bench.json"
[[ $failed -eq 0 && $status -eq 0 ]]
