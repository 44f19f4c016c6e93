#!/bin/bash
# One later start that hands 10,000 MP3 files to the running tray program, as `larkspur *.mp3`
# in a big folder does. Measures how long that start takes, how long a further start made right
# after it takes (the clipboard is free again once the batch's text is taken), and, until every
# file is converted, the running copy's peak resident memory, threads and open descriptors.
# Targets: peak RSS under 50 MB; threads and descriptors bounded (not growing with the files).
# Usage: bench/handoff-10000.sh [PATH-TO-larkspur] [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/app/larkspur}")
files=${2:-10000}
fixture=$(realpath tests/fixtures/mpeg25-mono.mp3)
. scripts/require-tools.sh
. bench/timing.sh
require_tools "$program"

work=$(make_work_dir)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$work/in"
chmod 700 "$XDG_RUNTIME_DIR"
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Hard links: 10,000 names for one small file cost no space; each still converts on its own.
cp "$fixture" "$work/one.mp3"
cp "$fixture" "$work/late.mp3"
for ((i = 0; i < files; i++)); do ln "$work/one.mp3" "$(printf '%s/in/%05d.mp3' "$work" "$i")"; done

"$program" -startup >/dev/null 2>&1 &
pid=$!
for ((i = 0; i < 100; i++)); do [ -n "$(ls -A "$XDG_RUNTIME_DIR/larkspur" 2>/dev/null)" ] && break; sleep 0.1; done

now() { date +%s.%N; }
start=$(now)
"$program" "$work"/in/*.mp3
handed=$(now)
"$program" "$work/late.mp3"
late=$(now)

peak_threads=0 peak_fds=0
while :; do
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    fds=$(ls "/proc/$pid/fd" | wc -l)
    ((threads > peak_threads)) && peak_threads=$threads
    ((fds > peak_fds)) && peak_fds=$fds
    converted=$(find "$work/in" -name '*.wav' | wc -l)
    [ -e "$work/late.wav" ] && ((converted == files)) && break
    sleep 0.2
done
done_at=$(now)
sleep 1.5 # the last tick removes the last rows
peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")

printf 'files handed over: %d (+1 later start)\n' "$files"
printf 'the start with %d files: %.2f s; a start right after it: %.2f s\n' "$files" \
    "$(echo "$handed - $start" | bc)" "$(echo "$late - $handed" | bc)"
printf 'all converted after %.1f s\n' "$(echo "$done_at - $start" | bc)"
printf 'running copy: peak RSS %d KiB (%.1f MB; target < 50 MB), peak threads %d, peak descriptors %d\n' \
    "$peak_kib" "$(echo "$peak_kib * 1024 / 1000000" | bc -l)" "$peak_threads" "$peak_fds"
