# Sourced by the screen benchmarks: an X server of their own and processes that keep every core
# busy, both ended by their pids when the script exits.
#
# After start_xvfb, DISPLAY names the new server. busy_start starts one busy loop per core,
# busy_stop ends them again. under_loads runs the script's measure function once per load of
# $LOADS ("idle busy" unless set), the busy loops running for "busy".

screen_work=$(mktemp -d)
xvfb_pid=
busy_pids=()

busy_start() {
    local core
    for core in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
}

busy_stop() {
    local pid
    for pid in "${busy_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    busy_pids=()
}

loads=${LOADS:-idle busy}
under_loads() {
    local load
    for load in $loads; do
        [[ $load == busy ]] && { busy_start; sleep 5; }
        measure "$load"
        busy_stop
    done
}

screen_cleanup() {
    busy_stop
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$screen_work"
}
trap screen_cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor; no window manager.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp \
        3>"$screen_work/display" 2>"$screen_work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $screen_work/display ]] && break
        sleep 0.05
    done
    [[ -s $screen_work/display ]] || { echo "Xvfb did not start" >&2; cat "$screen_work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(cat "$screen_work/display")"
    export QT_QPA_PLATFORM=xcb
}

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# field FILE KEY: a figure from a probe's line, "first: median_ms=" style keys included.
field() { sed -n "s/.*\b$2=\([0-9.]*\).*/\1/p" "$1" | head -1; }
