#!/usr/bin/env bash
# Renders on a one-node Slurm cluster started for the test (slurm_cluster.sh).
#
#   farm_test.sh cluster   the cluster itself: a job runs and completes, a failing job
#                          is reported failed, and a job that depends on an array job
#                          starts only once every task of the array has ended
#
# Where the cluster cannot start (not root, Slurm or munge missing, a daemon failing),
# the test is skipped (status 77) with the reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/slurm_cluster.sh"

case_name=$1
work=$(mktemp -d /tmp/vorlak-farm.XXXXXX)
failed=1

finish() {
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

if ! cluster_start "$work/cluster"; then
    echo "skipped: no Slurm cluster: $cluster_reason"
    failed=0
    exit 77
fi

case "$case_name" in
cluster) cluster_case ;;
*) fail "unknown case $case_name" ;;
esac
failed=0
echo "passed: $case_name"
