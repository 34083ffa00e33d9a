# shellcheck shell=bash
# Sourced: the figures of the probes' lines ("name=value ..."), the load average they were taken
# under, and the verdict on a goal.
#
#   field FILE KEY       the first value of KEY in FILE ("first_median_ms=" style keys included)
#   values FILE KEY      every value of KEY in FILE, one a line
#   all FILE KEY         every value of KEY in FILE, on one line
#   median FILE KEY      the median of them, by the rule of every percentile here (see
#                        BENCHMARKS.md): nearest rank, so of an even count the lower middle one
#   loadavg              the load average over the last one, five and fifteen minutes
#   verdict WHAT VALUE LIMIT [within]
#                        prints WHAT and VALUE, then "met" when VALUE is under LIMIT (at most
#                        LIMIT with "within"), else "MISSED"

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

values() { sed -n "s/.*\b$2=\([0-9.]*\).*/\1/p" "$1"; }

field() { values "$1" "$2" | head -1; }

all() { values "$1" "$2" | paste -sd' ' -; }

median() {
    values "$1" "$2" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}

verdict() {
    awk -v what="$1" -v value="$2" -v limit="$3" -v within="${4:-}" 'BEGIN {
        ok = within ? value + 0 <= limit + 0 : value + 0 < limit + 0
        printf "%-52s %-8s %s\n", what, value, ok ? "met" : "MISSED" }'
}
