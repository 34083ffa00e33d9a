# shellcheck shell=bash
# Sourced by the screen benchmarks, from the top of the tree: an X server of their own (see
# scripts/lib/) and processes that keep every core busy, all ended by their pids when the script
# exits.
#
# After start_xvfb, DISPLAY names the new server, with Qt on xcb. busy_start starts one busy loop
# per core, busy_stop ends them again. under_loads runs the script's measure function once per
# load of $LOADS ("idle busy" unless set), the busy loops running for "busy".

source scripts/lib/session.sh
source scripts/lib/xvfb.sh
source scripts/lib/figures.sh
export QT_QPA_PLATFORM=xcb

busy_pids=()

busy_start() {
    local core
    for core in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
}

busy_stop() {
    end_pid "${busy_pids[@]}"
    busy_pids=()
}
at_exit busy_stop

loads=${LOADS:-idle busy}
under_loads() {
    local load
    for load in $loads; do
        [[ $load == busy ]] && { busy_start; sleep 5; }
        measure "$load"
        busy_stop
    done
}

