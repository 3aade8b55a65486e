# A one-node Slurm cluster on this machine for the farm tests, sourced by them: munged
# with its own key and socket, slurmctld and slurmd on free ports, each with its own
# configuration, state, spool and log files in one temporary folder. Nothing outside
# that folder is read or written, so several clusters can run side by side.
#
#   cluster_start FOLDER   starts the cluster; on failure returns 1 with the reason in
#                          $cluster_reason (the last lines of the failing daemon's log)
#   cluster_stop           cancels every job, waits for them, stops the three daemons by
#                          their process ids and removes FOLDER; safe to call twice
#   cluster_job_state ID   the state slurmctld gives a job ("COMPLETED", "PENDING"...)
#   cluster_wait_done SECONDS IDS...
#                          waits until none of the jobs is pending or running
#   cluster_until SECONDS COMMAND...
#                          runs COMMAND every 0.2 s until it succeeds; 1 when it did
#                          not within SECONDS
#
# The job step plugins are the ones that work without cgroups (proctrack/linuxproc,
# task/none) and there is no accounting database: a job's state comes from slurmctld,
# which keeps finished jobs for cluster_job_age seconds.
# shellcheck shell=bash

cluster_dir=""
cluster_reason=""
cluster_pids=()
cluster_node=vorlaknode
cluster_job_age=3600

# Two ports nobody listens on now, for slurmctld and slurmd.
_cluster_free_ports() {
    python3 -c '
import socket
held = []
for _ in range(2):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print(*[s.getsockname()[1] for s in held])'
}

# Starts a daemon in the foreground of a background shell; its pid is kept for the stop.
_cluster_daemon() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    cluster_pids+=($!)
}

_cluster_fail() {
    local log=$1 what=$2
    cluster_reason="$what: $(tail -n 5 "$log" 2>/dev/null | tr '\n' ' ')"
    return 1
}

# Whether the process started for a daemon still runs.
_cluster_alive() {
    ! _cluster_gone "$1"
}

# Whether a daemon has ended: no such process, or one waiting to be reaped.
_cluster_gone() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat%% *} == Z ]]
}

cluster_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [[ $SECONDS -lt $deadline ]] || return 1
        sleep 0.2
    done
}

_cluster_node_idle() {
    [[ "$(sinfo -h -n "$cluster_node" -o %T 2>/dev/null)" == idle ]]
}

cluster_start() {
    cluster_dir=$1
    local missing=()
    for program in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel sinfo python3; do
        command -v "$program" >/dev/null || missing+=("$program")
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
        cluster_reason="not installed: ${missing[*]} (scripts/deps.sh installs slurm-wlm and munge)"
        return 1
    fi
    if [[ $(id -u) -ne 0 ]]; then
        cluster_reason="slurmd runs jobs as their users only when started as root; this runs as $(id -un)"
        return 1
    fi
    mkdir -p "$cluster_dir"/{munge,state,spool,log}
    chmod 700 "$cluster_dir/munge"
    local munge=$cluster_dir/munge
    mungekey --create --keyfile="$munge/munge.key" >"$cluster_dir/log/mungekey.log" 2>&1 ||
        { _cluster_fail "$cluster_dir/log/mungekey.log" "mungekey failed"; return 1; }
    # --force: the socket's folder is private to root, which munged warns about.
    _cluster_daemon "$cluster_dir/log/munged.log" munged --foreground --force --socket="$munge/socket" \
        --key-file="$munge/munge.key" --pid-file="$munge/munged.pid" --seed-file="$munge/seed" \
        --log-file="$cluster_dir/log/munged.file.log"
    local mungedPid=${cluster_pids[-1]}
    if ! cluster_until 20 test -S "$munge/socket" || ! _cluster_alive "$mungedPid"; then
        _cluster_fail "$cluster_dir/log/munged.log" "munged did not start"
        return 1
    fi

    local host ctldPort dPort
    host=$(hostname -s)
    read -r ctldPort dPort < <(_cluster_free_ports)
    export SLURM_CONF=$cluster_dir/slurm.conf
    cat >"$SLURM_CONF" <<EOF
ClusterName=vorlaktest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctldPort
SlurmdPort=$dPort
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$munge/socket
CredType=cred/munge
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool
SlurmctldPidFile=$cluster_dir/slurmctld.pid
SlurmdPidFile=$cluster_dir/slurmd.pid
SlurmctldLogFile=$cluster_dir/log/slurmctld.file.log
SlurmdLogFile=$cluster_dir/log/slurmd.file.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=$cluster_job_age
KillWait=5
NodeName=$cluster_node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=vorlak Nodes=$cluster_node Default=YES MaxTime=INFINITE State=UP
EOF
    _cluster_daemon "$cluster_dir/log/slurmctld.log" slurmctld -D -f "$SLURM_CONF"
    local ctldPid=${cluster_pids[-1]}
    _cluster_daemon "$cluster_dir/log/slurmd.log" slurmd -D -f "$SLURM_CONF" -N "$cluster_node"
    local dPid=${cluster_pids[-1]}
    if ! cluster_until 60 _cluster_node_idle; then
        if ! _cluster_alive "$ctldPid"; then
            _cluster_fail "$cluster_dir/log/slurmctld.log" "slurmctld did not start"
        elif ! _cluster_alive "$dPid"; then
            _cluster_fail "$cluster_dir/log/slurmd.log" "slurmd did not start"
        else
            _cluster_fail "$cluster_dir/log/slurmd.log" "the node did not become idle within 60 s"
        fi
        return 1
    fi
}

cluster_job_state() {
    scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1
}

# Whether no job of the cluster, or none of the given ones, is pending, running or
# being completed.
_cluster_quiet() {
    local line
    line=$(squeue -h -o %i "$@" 2>/dev/null) || return 1
    [[ -z "$line" ]]
}

cluster_wait_done() {
    local seconds=$1
    shift
    local ids
    ids=$(IFS=,; echo "$*")
    cluster_until "$seconds" _cluster_quiet --jobs="$ids"
}

# Whether slurmd's job steps are gone (each holds a socket in the spool folder).
_cluster_steps_gone() {
    ! compgen -G "$cluster_dir/spool/${cluster_node}_*" >/dev/null
}

cluster_stop() {
    [[ -n "$cluster_dir" ]] || return 0
    if [[ -n "${SLURM_CONF:-}" && -f "$SLURM_CONF" ]] && [[ ${#cluster_pids[@]} -ge 3 ]]; then
        scancel --full --quiet --partition=vorlak 2>/dev/null || true
        cluster_until 30 _cluster_quiet || true
        cluster_until 30 _cluster_steps_gone || true
    fi
    # slurmd first and munged last: the other two talk to it while they stop.
    local i pid
    for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
        pid=${cluster_pids[i]}
        kill -TERM "$pid" 2>/dev/null || true
        cluster_until 20 _cluster_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    cluster_pids=()
    rm -rf "$cluster_dir"
    cluster_dir=""
}
