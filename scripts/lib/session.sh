# shellcheck shell=bash
# Sourced: a work folder of the script's own and the processes it starts, all gone when the
# script exits, however it exits.
#
#   $work          a fresh folder, removed at exit
#   started PID    ends PID at exit (the last started first)
#   end_pid PID... ends them now, by their pids: TERM, then waits until each has gone
#   await SECONDS COMMAND...   runs COMMAND until it succeeds; fails after SECONDS
#
# The EXIT trap is the library's; a script that needs more at exit adds it with at_exit COMMAND.

work=$(mktemp -d)
started_pids=()
exit_commands=()

started() { started_pids+=("$@"); }

end_pid() {
    local pid
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        # Bash itself may say a pid it has reaped before is not its child: no matter.
        { kill "$pid" && wait "$pid"; } 2>/dev/null || true
    done
}

at_exit() { exit_commands+=("$1"); }

session_exit() {
    set +e # every step runs, whatever failed before it
    local command i
    for command in "${exit_commands[@]}"; do
        $command
    done
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        end_pid "${started_pids[i]}"
    done
    rm -rf "$work"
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
