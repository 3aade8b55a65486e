#!/usr/bin/env bash
# Submits a render of vorlak-render to a Slurm cluster: an array job of N parts, each
# drawing and encoding its share of the chunks into a shared folder, and a join job
# that runs once every part has ended and makes the outputs (render.sbatch).
#
#   submit.sh [--parts LIST] [sbatch options] N CHUNKS [vorlak-render options]
#
# LIST (1,3 or 2-4) submits only those parts again, with a new join: a part that was
# killed or failed resumes, skipping the chunks it had finished. sbatch options, in
# the --name=value form (--cpus-per-task=8, --partition=render, --time=1:00:00), go to
# both jobs; with --cpus-per-task a part runs that many workers. The job ids are
# printed as "parts ID" and "join ID"; each job's messages go to
# vorlak-render-ID_K.log and vorlak-join-ID.log in the current folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: submit.sh [--parts LIST] [sbatch options] N CHUNKS [vorlak-render options]" >&2
    exit 2
}

list=""
sbatch_options=()
while [[ "${1:-}" == -* ]]; do
    if [[ "$1" == --parts ]]; then
        [[ $# -ge 2 ]] || usage
        list=$2
        shift 2
    elif [[ "$1" == --*=* ]]; then
        sbatch_options+=("$1")
        shift
    else
        echo "submit.sh: give sbatch options as --name=value, not \"$1\"" >&2
        exit 2
    fi
done
[[ $# -ge 2 ]] || usage
parts=$1 chunks=$2
shift 2
[[ "$parts" =~ ^[1-9][0-9]*$ ]] || { echo "submit.sh: N must be a positive whole number, not \"$parts\"" >&2; exit 2; }
list=${list:-1-$parts}
[[ "$list" =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
    { echo "submit.sh: --parts takes part numbers such as 1,3 or 2-4, not \"$list\"" >&2; exit 2; }

array=$(sbatch --parsable "${sbatch_options[@]}" --array="$list" --output=vorlak-render-%A_%a.log \
    "$here/render.sbatch" part "$parts" "$chunks" "$@")
array=${array%%;*}
join=$(sbatch --parsable "${sbatch_options[@]}" --dependency="afterany:$array" --output=vorlak-join-%j.log \
    "$here/render.sbatch" join "$chunks" "$@")
join=${join%%;*}
echo "parts $array"
echo "join $join"
