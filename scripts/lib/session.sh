# shellcheck shell=bash
# Sourced: a work folder of the script's own and the processes it starts, all gone when the
# script exits, however it exits.
#
#   $work          a fresh folder, removed at exit
#   started PID    ends PID at exit (the last started first)
#   end_pid PID... ends them now, by their pids: TERM (KILL after 5 s), and waits until each
#                  has gone; they are not signalled again at exit, when another process may
#                  have their number
#   await SECONDS COMMAND...   runs COMMAND until it succeeds; fails after SECONDS
#   fail MESSAGE...            says MESSAGE on stderr after the script's name, and exits 1
#
# The EXIT trap is the library's; a script that needs more at exit adds it with at_exit COMMAND
# (split into words, as written unquoted). At exit the processes started are ended first, then
# the commands run in the order they were added, each whatever failed before it, then $work is
# removed. A command that fails says why itself and returns non-zero (it does not exit): the
# script then fails, should it have succeeded.

work=$(mktemp -d)
session_shell=$BASHPID
started_pids=()
exit_commands=()

started() { started_pids+=("$@"); }

end_pid() {
    local pid deadline
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        # A job signalled the moment it starts, while it is still a copy of this shell, can lose
        # the signal: it is sent again until the process has ended. The 5 s are counted on the
        # clock, not in tries, and a look at the process starts no other: a busy machine only
        # makes the wait longer.
        deadline=$((${EPOCHREALTIME//[!0-9]/} + 5000000))
        while ! ended "$pid" && ((${EPOCHREALTIME//[!0-9]/} < deadline)); do
            kill "$pid" 2>/dev/null || break
            sleep 0.05
        done
        ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        forget_pid "$pid"
    done
}

# Whether the process is gone, or a zombie waiting to be reaped.
ended() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [[ -z $stat || ${stat%% *} == Z ]]
}

# Off the list of the processes ended at exit.
forget_pid() {
    local kept=() pid
    for pid in "${started_pids[@]}"; do
        [[ $pid == "$1" ]] || kept+=("$pid")
    done
    started_pids=("${kept[@]}")
}

at_exit() { exit_commands+=("$1"); }

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

session_exit() {
    local status=$?
    # A background job ended before it has become its command is still this shell, trap and
    # all: only the script's own shell cleans up.
    [[ $BASHPID == "$session_shell" ]] || return 0
    set +e # every step runs, whatever failed before it
    local pids=("${started_pids[@]}") command i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        end_pid "${pids[i]}"
    done
    for command in "${exit_commands[@]}"; do
        $command || ((status)) || status=1
    done
    rm -rf "$work"
    exit "$status"
}
trap session_exit EXIT

await() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
