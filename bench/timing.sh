# Shared by the benchmark scripts (sourced, bash).

# A new work folder, in memory where possible ($BENCH_DIR overrides), so that the disk's write-back
# of earlier runs does not swamp the timings.
make_work_dir() {
    mktemp -d -p "${BENCH_DIR:-$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}"
}

# Seconds that one run of the command takes; its standard output is dropped.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Round $1 of a side-by-side run: sets $reference and $ours to what run_mpg123 and run_ours print,
# in turns of which goes first, so neither always inherits the other's cache state.
run_side_by_side() {
    if (($1 % 2 == 0)); then
        reference=$(run_mpg123)
        ours=$(run_ours)
    else
        ours=$(run_ours)
        reference=$(run_mpg123)
    fi
}
