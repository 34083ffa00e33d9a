# shellcheck shell=bash
# Sourced, after session.sh: an X server of the script's own.
#
#   start_xvfb [SCREEN]   starts Xvfb on a display it picks itself, at 96 dpi (15 twips a pixel,
#                         as the game is designed), without TCP, never resetting (a server
#                         resets as its last client leaves, turning away one that connects
#                         meanwhile), and exports DISPLAY; SCREEN is
#                         WIDTHxHEIGHTxDEPTH, 1280x1024x24 unless given. $xvfb_pid is the
#                         server's pid; it is ended at exit. Its log is $work/xvfb.log.

xvfb_pid=

start_xvfb() {
    local screen=${1:-1280x1024x24} wait
    Xvfb -displayfd 3 -screen 0 "$screen" -dpi 96 -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    started "$xvfb_pid"
    # Xvfb writes the display's number, then a newline, once it accepts clients; a server that
    # has gone never will.
    for ((wait = 0; wait < 600; wait++)); do
        grep -q '[0-9]$' "$work/display" 2>/dev/null && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if ! grep -q '[0-9]$' "$work/display" 2>/dev/null; then
        echo "Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    DISPLAY=":$(tr -dc 0-9 <"$work/display")"
    export DISPLAY
}
