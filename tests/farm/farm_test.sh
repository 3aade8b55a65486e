#!/usr/bin/env bash
# Renders on a one-node Slurm cluster started for the test (slurm_cluster.sh).
#
#   farm_test.sh cluster   the cluster itself: a job runs and completes, a failing job
#                          is reported failed, and a job that depends on an array job
#                          starts only once every task of the array has ended
#   farm_test.sh render RENDER SHOW SCRIPTS
#                          scripts/farm/submit.sh renders an interval in 4 parts and a
#                          join, byte for byte the video of one run of RENDER on this
#                          machine; a part cancelled mid-way makes the join fail without
#                          an output, and resubmitted alone it skips the chunks it had
#                          finished and the next join makes the same video
#
# Where the cluster cannot start (not root, Slurm or munge missing, a daemon failing),
# the test is skipped (status 77) with the reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/slurm_cluster.sh"

case_name=$1
render=${2:-}
show=${3:-}
scripts=${4:-}
work=$(mktemp -d /tmp/vorlak-farm.XXXXXX)
failed=1

finish() {
    if [[ $failed -ne 0 ]]; then
        for log in "$work"/vorlak-*.log; do
            [[ -f "$log" ]] || continue
            echo "--- $(basename "$log")" >&2
            tail -n 5 "$log" >&2
        done
    fi
    if [[ $failed -ne 0 && -n "$cluster_dir" ]]; then
        for log in "$cluster_dir"/log/*.log; do
            echo "--- $(basename "$log")" >&2
            tail -n 20 "$log" >&2
        done
    fi
    cluster_stop
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# sbatch's job id, submitted from the work folder.
submit() {
    (cd "$work" && sbatch --parsable "$@") | cut -d';' -f1
}

expect_state() {
    local id=$1 want=$2 state
    state=$(cluster_job_state "$id")
    [[ "$state" == "$want" ]] || fail "job $id is $state, not $want"
}

cluster_case() {
    local single failing array joined
    single=$(submit --output=single.out --wrap 'echo "job $SLURM_JOB_ID on $SLURM_JOB_NODELIST"')
    failing=$(submit --output=failing.out --wrap 'exit 3')
    # Each task writes its line only after a pause, so a dependent job started early
    # would find some missing.
    array=$(submit --array=1-4 --output=task-%a.out \
        --wrap 'sleep 2; echo "task $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_TASK_COUNT"')
    joined=$(submit --dependency="afterok:$array" --output=joined.out --wrap 'cat task-*.out')
    cluster_wait_done 120 "$single" "$failing" "$array" "$joined" || fail "the jobs did not end within 120 s"

    expect_state "$single" COMPLETED
    [[ "$(cat "$work/single.out")" == "job $single on $cluster_node" ]] || fail "single job wrote: $(cat "$work/single.out")"
    expect_state "$failing" FAILED
    scontrol show job "$failing" | grep -q 'ExitCode=3:0' || fail "the failing job's exit code is not 3"
    for task in 1 2 3 4; do
        expect_state "${array}_$task" COMPLETED
    done
    expect_state "$joined" COMPLETED
    printf 'task %d of 4\n' 1 2 3 4 | cmp - "$work/joined.out" || fail "the dependent job saw: $(cat "$work/joined.out")"
}

# The interval, size and chunk length of the render: every part owns several chunks
# of a few seconds' drawing each.
options=(--from 0:20 --to 1:10 --chunk 2)

# Every finished chunk of a chunks folder with the inode of its folder and the
# modification time of its record, one per line: a chunk written again shows changed.
finished_chunks() {
    local chunk
    for chunk in "$1"/chunk-[0-9]*; do
        [[ -f "$chunk/chunk.txt" && "$chunk" != *.tmp-* ]] || continue
        echo "$(basename "$chunk") $(stat -c %i "$chunk") $(stat -c %y "$chunk/chunk.txt")"
    done
}

# Whether a process belongs to task TASK of array job ARRAY (from its environment).
in_task() {
    local pid=$1 array=$2 task=$3 environment
    environment=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null) || return 1
    grep -qx "SLURM_ARRAY_JOB_ID=$array" <<<"$environment" && grep -qx "SLURM_ARRAY_TASK_ID=$task" <<<"$environment"
}

# Whether task TASK of ARRAY has finished a chunk in DIR. A chunk is drawn in a folder
# named chunk-NNNN.tmp-HOST-PID and renamed chunk-NNNN when complete: the chunks seen
# drawn by the task's processes are kept in $owned.
owned=()
task_finished_a_chunk() {
    local dir=$1 array=$2 task=$3 drawing name pid number
    for drawing in "$dir"/chunk-*.tmp-*; do
        [[ -d "$drawing" ]] || continue
        name=$(basename "$drawing")
        pid=${name##*-}
        number=${name%%.tmp-*}
        if [[ " ${owned[*]} " != *" $number "* ]] && in_task "$pid" "$array" "$task"; then
            owned+=("$number")
        fi
    done
    for number in "${owned[@]}"; do
        [[ -f "$dir/$number/chunk.txt" ]] && return 0
    done
    return 1
}

render_case() {
    export VORLAK_RENDER=$render
    "$render" --assets "$show" "${options[@]}" --jobs 4 --video "$work/local.mp4" 2>"$work/local.log" ||
        fail "the run on this machine failed: $(cat "$work/local.log")"

    local ids array join
    ids=$(cd "$work" && "$scripts/farm/submit.sh" --cpus-per-task=1 4 "$work/chunks" --assets "$show" \
        "${options[@]}" --video "$work/farm.mp4")
    array=$(sed -n 's/^parts //p' <<<"$ids")
    join=$(sed -n 's/^join //p' <<<"$ids")
    cluster_wait_done 600 "$array" "$join" || fail "the farm render did not end within 600 s"
    for part in 1 2 3 4; do
        expect_state "${array}_$part" COMPLETED
    done
    expect_state "$join" COMPLETED
    cmp "$work/local.mp4" "$work/farm.mp4" || fail "the farm's video differs from the one-machine run's"

    # Part 2 cancelled once it has finished a chunk and before it finishes all of them.
    ids=$(cd "$work" && "$scripts/farm/submit.sh" --cpus-per-task=1 4 "$work/again" --assets "$show" \
        "${options[@]}" --video "$work/resumed.mp4")
    array=$(sed -n 's/^parts //p' <<<"$ids")
    join=$(sed -n 's/^join //p' <<<"$ids")
    # Looked at every 50 ms: a chunk takes longer than that to draw and encode.
    local deadline=$((SECONDS + 300))
    until task_finished_a_chunk "$work/again" "$array" 2; do
        [[ $SECONDS -lt $deadline ]] || fail "part 2 finished no chunk within 300 s"
        sleep 0.05
    done
    scancel "${array}_2"
    cluster_wait_done 600 "$array" "$join" || fail "the render with part 2 cancelled did not end within 600 s"
    expect_state "${array}_2" CANCELLED
    expect_state "$join" FAILED
    [[ ! -e "$work/resumed.mp4" ]] || fail "the join wrote resumed.mp4 with a part missing"
    grep -q "is missing" "$work/vorlak-join-$join.log" || fail "the join did not name the missing chunk: $(cat "$work/vorlak-join-$join.log")"
    local before
    before=$(finished_chunks "$work/again")

    ids=$(cd "$work" && "$scripts/farm/submit.sh" --parts 2 --cpus-per-task=1 4 "$work/again" --assets "$show" \
        "${options[@]}" --video "$work/resumed.mp4")
    array=$(sed -n 's/^parts //p' <<<"$ids")
    join=$(sed -n 's/^join //p' <<<"$ids")
    cluster_wait_done 600 "$array" "$join" || fail "the resubmitted part did not end within 600 s"
    expect_state "${array}_2" COMPLETED
    expect_state "$join" COMPLETED
    local changed resumed
    changed=$(comm -23 <(echo "$before") <(finished_chunks "$work/again"))
    [[ -z "$changed" ]] || fail "chunks finished before the cancel were written again: $changed"
    # The resubmitted part says what it found done: some of its chunks, not all.
    resumed=$(grep -Eo 'part 2 of 4: [0-9]+ of its [0-9]+ chunks (is|are) finished already' \
        "$work/vorlak-render-${array}_2.log") || fail "part 2 did not resume: $(cat "$work/vorlak-render-${array}_2.log")"
    read -r finished total < <(sed 's/.*: \([0-9]*\) of its \([0-9]*\) chunks.*/\1 \2/' <<<"$resumed")
    [[ $finished -ge 1 && $finished -lt $total ]] || fail "part 2 was not cancelled half-way: $resumed"
    echo "resubmitted: $resumed; $(finished_chunks "$work/again" | wc -l) chunks in all"
    cmp "$work/local.mp4" "$work/resumed.mp4" || fail "the resumed render's video differs from the one-machine run's"
}

if ! cluster_start "$work/cluster"; then
    echo "skipped: no Slurm cluster: $cluster_reason"
    failed=0
    exit 77
fi

case "$case_name" in
cluster) cluster_case ;;
render) render_case ;;
*) fail "unknown case $case_name" ;;
esac
failed=0
echo "passed: $case_name"
