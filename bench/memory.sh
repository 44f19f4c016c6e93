#!/bin/bash
# Peak memory (GNU time's maximum resident set size) and time of larkspur-convert converting a
# 60-minute 128 kbit/s file, beside `mpg123 -q -w` on the same file, run alternately. Prints the
# medians. Targets: at most 8 MiB, at most 0.50 of mpg123's time.
# Usage: bench/memory.sh [PATH-TO-larkspur-convert] [RUNS]   (needs sox, lame, mpg123, GNU time)
set -euo pipefail
cd "$(dirname "$0")/.."

convert=${1:-build/cli/larkspur-convert}
runs=${2:-3}
gnu_time=/usr/bin/time
. scripts/require-tools.sh
. bench/timing.sh
require_tools sox lame mpg123 "$gnu_time" "$convert"

work=$(make_work_dir) # the WAV file is 635 MB
trap 'rm -rf "$work"' EXIT
# Twenty three-minute pieces without a LAME tag, so that joined they are one plain 60-minute stream.
sox -n -r 44100 -c 2 -b 16 -t wav - synth 180 sine 200-4000 sine 3000-300 gain -6 2>/dev/null |
    lame --quiet -t -b 128 - "$work/piece.mp3"
for ((i = 0; i < 20; i++)); do cat "$work/piece.mp3"; done >"$work/hour.mp3"
rm "$work/piece.mp3"

# "seconds peak-KiB" of one run of the command.
measure() {
    "$gnu_time" -f '%e %M' -o "$work/measured" "$@" >/dev/null 2>&1
    cat "$work/measured"
}
run_ours() {
    measure "$convert" -q -o "$work/out" "$work/hour.mp3"
    rm -f "$work/out/hour.wav"
}
run_mpg123() {
    measure mpg123 -q -w "$work/mpg123.wav" "$work/hour.mp3"
    rm -f "$work/mpg123.wav"
}

"$convert" -q -o "$work/out" "$work/hour.mp3"
seconds=$(soxi -D "$work/out/hour.wav")
rm -f "$work/out/hour.wav"
: >"$work/runs"
for ((i = 0; i < runs; i++)); do
    run_side_by_side "$i"
    echo "$ours $reference" | awk '{ print $1, $2, $3, $4, $1 / $3 }' >>"$work/runs"
done
column() { awk -v c="$1" '{ print $c }' "$work/runs" | median; }
printf 'input: %.0f s of audio, %d runs\n' "$seconds" "$runs"
printf 'peak RSS: larkspur-convert %d KiB (%.2f MiB; target <= 8 MiB), mpg123 -q -w %d KiB (%.2f MiB)\n' \
    "$(column 2)" "$(awk -v k="$(column 2)" 'BEGIN { print k / 1024 }')" "$(column 4)" "$(awk -v k="$(column 4)" 'BEGIN { print k / 1024 }')"
printf 'time: larkspur-convert %.2f s, mpg123 -q -w %.2f s, median ratio %.3f (target <= 0.50)\n' \
    "$(column 1)" "$(column 3)" "$(column 5)"
