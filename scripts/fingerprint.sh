#!/usr/bin/env bash
# Records the whole show's GL fingerprint anew at both rates into tests/fingerprint/,
# from the default assets built in this tree, after a deliberate change of what the show
# draws. It needs the reason: it prints which scenes, phases and frames changed (the
# first and last differing frame of each) and appends the reason and that summary, with
# the digest of every record file, to tests/fingerprint/record.log, which the suite holds
# the stored record against. Commit the files with the change.
# Usage: scripts/fingerprint.sh --because "why the show draws otherwise" [BUILD-DIR]
#        (BUILD-DIR defaults to build-test; VORLAK_FINGERPRINT_DIR names another record
#        folder than tests/fingerprint)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    echo "usage: scripts/fingerprint.sh --because \"why the show draws otherwise\" [BUILD-DIR]" >&2
    exit 2
}
reason=
build=
while [[ $# -gt 0 ]]; do
    case $1 in
        --because) [[ $# -ge 2 ]] || usage; reason=$2; shift 2 ;;
        --because=*) reason=${1#--because=}; shift ;;
        -*) usage ;;
        *) [[ -z $build ]] || usage; build=$1; shift ;;
    esac
done
if [[ -z ${reason//[[:space:]]/} ]]; then
    echo "fingerprint.sh: refusing to re-record without a reason: say why the show draws otherwise" \
         "with --because \"...\"" >&2
    usage
fi
build=${build:-$root/build-test}
record=${VORLAK_FINGERPRINT_DIR:-$root/tests/fingerprint}
log="$record/record.log"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    "$root/scripts/deps.sh"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vorlak-fingerprint default_assets
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
files=()
for rate in 25 60000/1001; do
    name=${rate//\//-}
    "$build/tests/fingerprint/vorlak-fingerprint" record "$build/show" "$rate" \
        "$scratch/show-$name.frames" "$scratch/show-$name.calls"
    old="$record/show-$name.frames"
    [[ -f $old ]] || : >"$old"
    python3 "$root/scripts/fingerprint_log.py" changes "$rate" "$old" "$scratch/show-$name.frames" \
        >>"$scratch/summary"
    files+=("$record/show-$name.frames" "$record/show-$name.calls")
done
cp "$scratch"/show-*.frames "$scratch"/show-*.calls "$record/"
python3 "$root/scripts/fingerprint_log.py" append "$log" "$reason" "$scratch/summary" "${files[@]}"
echo "fingerprint.sh: what changed, appended to $log with the reason:"
cat "$scratch/summary"
