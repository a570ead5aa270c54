# Sourced by the report benchmarks that time daybrook-report against itself: the release
# build's programs, a practice generated once into $home, a sign-on user, a timed report run
# pinned to one core, and the median of a list.
# The caller sets: home (the practice's CORVANE_HOME) and records (log records to generate);
# it may set bin ($1 or the release build), runs (DAYBROOK_BENCH_RUNS, 5), core
# (DAYBROOK_BENCH_CORE, 2).
bin="${bin:-$(dirname "$0")/../../build/release/bin}"
bin="$(cd "$bin" && pwd)"
days=300
from=2015-01-01
to=$(date -d "$from + $((days - 1)) days" +%F)
runs="${DAYBROOK_BENCH_RUNS:-5}"
core="${DAYBROOK_BENCH_CORE:-2}"

export CORVANE_HOME="$home"
mkdir -p "$home"
printf '[SIGNON]\nHashCost=min\nFailDelayMs=0\nFailDelayMaxMs=0\n' >"$home/CORVANE.INI"
if [ ! -d "$home/data" ]; then
    "$bin/daybrook-db" generate "$home/data" --seed 1 --log-records "$records" --days "$days" \
        --start "$from" >/dev/null
fi
password="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
printf '%s\n' "$password" | "$bin/daybrook-db" users add bench --right 171 >/dev/null

# Runs the report into $1 (with the environment's assignments in the rest, if any) and prints
# its wall seconds.
report_seconds() {
    local out=$1 start end
    shift
    start=$(date +%s.%N)
    printf '%s\n' "$password" | env "$@" taskset -c "$core" "$bin/daybrook-report" \
        --user bench --from "$from" --to "$to" --kind all --out "$out" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

middle() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Prints the runs' medians and their ratio, the second over the first:
#   compare_medians LABEL "SECONDS..." LABEL "SECONDS..."
compare_medians() {
    local first second
    first=$(middle $2)
    second=$(middle $4)
    printf 'records %d over %d days, medians of %d interleaved runs pinned to core %s\n' \
        "$records" "$days" "$runs" "$core"
    printf '%-32s %.3f s  (%s)\n' "$1:" "$first" "$2" "$3:" "$second" "$4"
    printf 'ratio of the medians: %.3f\n' "$(echo "$second / $first" | bc -l)"
}
