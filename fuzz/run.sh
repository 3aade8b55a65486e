#!/usr/bin/env bash
# Runs every libFuzzer target found in BUILD_DIR (any executable that defines
# LLVMFuzzerTestOneInput, whatever its name) for SECONDS each, starting from the seeds
# in fuzz/<area>/seeds/<target>/ where they exist. Fails on the first crash, leak or timeout; the input that caused it is kept
# in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
if [[ $# -ne 2 ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

targets=()
while IFS= read -r file; do
    grep -q LLVMFuzzerTestOneInput "$file" && targets+=("$file")
done < <(find "$build" -type f -perm -u+x -not -path '*/CMakeFiles/*' | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz targets in $build" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="$work/$name"
    mkdir -p "$corpus"
    seeds=()
    for dir in "$here"/*/seeds/"$name"; do
        [[ -d "$dir" ]] && seeds+=("$dir")
    done
    echo "fuzzing $name for ${seconds}s (${#seeds[@]} seed folder(s))"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        "$corpus" "${seeds[@]}" >"$work/$name.log" 2>&1; then
        tail -n 60 "$work/$name.log" >&2
        echo "fuzz target $name failed; inputs kept in $artifacts" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
echo "all fuzz targets ran clean"
