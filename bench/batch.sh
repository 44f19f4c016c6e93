#!/bin/bash
# Batch speed: 20 three-minute 128 kbit/s files converted by larkspur-convert with -j 1 (one file
# at a time; idle cores help the running file) and -j 2, against `mpg123 -w` one file after the
# other, and `xargs -P2 mpg123 -w` for comparison. Rounds alternate the order; prints the medians
# and the median ratios to mpg123 one after the other. Targets: -j 1 <= 0.50, -j 2 <= 0.45.
# Usage: bench/batch.sh [PATH-TO-larkspur-convert] [ROUNDS]   (needs sox, lame, mpg123)
set -euo pipefail
cd "$(dirname "$0")/.."

convert=${1:-build/cli/larkspur-convert}
rounds=${2:-5}
files=20
. scripts/require-tools.sh
. bench/timing.sh
require_tools sox lame mpg123 xargs "$convert"

work=$(make_work_dir) # up to 1.3 GB
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
sox -n -r 44100 -c 2 -b 16 -t wav - synth 180 sine 200-4000 sine 3000-300 gain -6 2>/dev/null |
    lame --quiet -b 128 - "$work/in/track-01.mp3"
for ((i = 2; i <= files; i++)); do
    cp "$work/in/track-01.mp3" "$(printf '%s/in/track-%02d.mp3' "$work" "$i")"
done

# Seconds of one run; its files are removed afterwards, outside the timing.
timed_run() {
    seconds "$@"
    rm -f "$work"/out/*.wav
}
one_after_another() {
    for mp3 in "$work"/in/*.mp3; do
        mpg123 -q -w "$work/out/$(basename "$mp3" .mp3).wav" "$mp3"
    done
}
two_at_once() {
    printf '%s\n' "$work"/in/*.mp3 | xargs -P2 -I{} sh -c 'mpg123 -q -w "$1/out/$(basename "$2" .mp3).wav" "$2"' _ "$work" {}
}
ours_j1() { "$convert" -q -j 1 -o "$work/out" "$work"/in/*.mp3; }
ours_j2() { "$convert" -q -j 2 -o "$work/out" "$work"/in/*.mp3; }

timed_run ours_j2 >/dev/null # warm the caches
: >"$work/times"
for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
        sequential=$(timed_run one_after_another)
        parallel=$(timed_run two_at_once)
        j1=$(timed_run ours_j1)
        j2=$(timed_run ours_j2)
    else
        j2=$(timed_run ours_j2)
        j1=$(timed_run ours_j1)
        parallel=$(timed_run two_at_once)
        sequential=$(timed_run one_after_another)
    fi
    echo "$sequential $parallel $j1 $j2" >>"$work/times"
    printf 'round %d: mpg123 one after another %.2f s, xargs -P2 %.2f s, larkspur-convert -j 1 %.2f s, -j 2 %.2f s\n' \
        "$((round + 1))" "$sequential" "$parallel" "$j1" "$j2"
done

column_median() { awk -v c="$1" '{ print $c }' "$work/times" | median; }
ratio_median() { awk -v c="$1" '{ print $c / $1 }' "$work/times" | median; }
printf 'median: one after another %.2f s, xargs -P2 %.2f s (ratio %.3f)\n' \
    "$(column_median 1)" "$(column_median 2)" "$(ratio_median 2)"
printf 'median: larkspur-convert -j 1 %.2f s (ratio %.3f; target <= 0.50), -j 2 %.2f s (ratio %.3f; target <= 0.45)\n' \
    "$(column_median 3)" "$(ratio_median 3)" "$(column_median 4)" "$(ratio_median 4)"
