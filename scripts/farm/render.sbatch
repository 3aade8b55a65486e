#!/usr/bin/env bash
#SBATCH --job-name=vorlak-render
# One step of a render farm run of vorlak-render, as a Slurm batch job (submit.sh
# beside this file submits both steps):
#
#   sbatch --array=1-N render.sbatch part N CHUNKS [vorlak-render options]
#       task K of the array draws and encodes the chunks that part K of N owns into
#       the folder CHUNKS; a rerun skips the chunks already finished there
#   sbatch --dependency=afterany:ARRAY render.sbatch join CHUNKS [the same options]
#       puts the chunks together into the outputs the options name; fails, naming
#       it, when a chunk is missing or damaged
#
# CHUNKS must be a folder every node sees (shared storage), and the options the same
# in every step. vorlak-render is $VORLAK_RENDER when set, else the one on PATH.
# Without --jobs among the options, a part runs as many workers as Slurm gave it
# processors (--cpus-per-task), or one per core of its node when it says nothing.
set -euo pipefail
render=${VORLAK_RENDER:-vorlak-render}

usage() {
    echo "usage: sbatch --array=1-N render.sbatch part N CHUNKS [options]" >&2
    echo "       sbatch --dependency=afterany:ARRAY render.sbatch join CHUNKS [options]" >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
step=$1
shift
case "$step" in
part)
    [[ $# -ge 2 ]] || usage
    parts=$1 chunks=$2
    shift 2
    part=${SLURM_ARRAY_TASK_ID:-}
    if [[ -z "$part" ]]; then
        echo "render.sbatch part: not an array task; submit it with sbatch --array=1-$parts" >&2
        exit 2
    fi
    jobs=()
    if [[ -n "${SLURM_CPUS_PER_TASK:-}" ]] && ! printf '%s\n' "$@" | grep -qE '^--jobs(=|$)'; then
        jobs=(--jobs "$SLURM_CPUS_PER_TASK")
    fi
    exec "$render" "$@" "${jobs[@]}" --part "$part/$parts" --chunks "$chunks"
    ;;
join)
    [[ $# -ge 1 ]] || usage
    chunks=$1
    shift
    exec "$render" join "$chunks" "$@"
    ;;
*) usage ;;
esac
