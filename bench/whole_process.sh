#!/usr/bin/env bash
# Whole-process figures: the built skirmora-stats-cli timed as the user runs it, one fresh
# process per command, against the floor of any command that writes a file: writing and
# syncing a file of the command's output size once (dd conv=fsync).
#
#   bench/whole_process.sh BUILD_DIR [--big] [--runs N]
#
# Stats files of 100,000 and 1,000,000 records (--big adds 10,000,000, about 840 MB, and
# wants some 10 GB free for its page). The set-up is written and synced before each run,
# outside the timed part, in a folder beside the build (syncing must reach a disk, so not
# a tmpfs). Prints the median wall time of each command and of its floor, their ratio, and
# the command's peak resident memory.
set -euo pipefail

usage() { echo "usage: bench/whole_process.sh BUILD_DIR [--big] [--runs N]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build="$(cd "$1" && pwd)"; shift
sizes=(100000 1000000)
runs=5
while [ $# -gt 0 ]; do
    case "$1" in
        --big) sizes+=(10000000); shift ;;
        --runs) [ $# -ge 2 ] || usage; runs="$2"; shift 2 ;;
        *) usage ;;
    esac
done

cli="$build/src/cli/skirmora-stats-cli"
[ -x "$cli" ] || { echo "whole_process: no $cli; build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "whole_process: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
command -v perl >/dev/null || { echo "whole_process: perl is missing" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/game_folder_fixtures.sh"
make_work_dir "$build" whole_process

# Runs "$@" once under /usr/bin/time; appends "<ms> <peak KiB>" to the file $result.
timed() {
    local t0 t1 kib
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
    t1=$EPOCHREALTIME
    kib=$(tail -n 1 "$work/rss")
    awk -v a="$t0" -v b="$t1" -v k="$kib" 'BEGIN { printf "%.1f %d\n", (b - a) * 1000, k }' >>"$result"
}

# The floor for an output of $1 bytes: dd writes a fresh file of that size and syncs it.
floor_ms() {
    local bytes=$1 i
    result="$work/floor.txt"; : >"$result"
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/floor.out"; sync
        timed dd if=/dev/zero of="$work/floor.out" bs=1M count="$bytes" iflag=count_bytes conv=fsync status=none
    done
    rm -f "$work/floor.out"
    cut -d' ' -f1 "$result" | median
}

printf '%-10s %-16s %10s %10s %7s %10s %10s\n' records command "median ms" "floor ms" ratio "peak MiB" "stats MiB"
for n in "${sizes[@]}"; do
    game="$work/game"
    mkdir -p "$game"
    make_stats "$n" >"$work/master.log"
    make_log "$n" >"$work/master.rsresults"
    stats_bytes=$(stat -c %s "$work/master.log")
    # A ledger that already follows the stats file, as in a folder that has been recording
    # (the first change ever writes the file's totals into it once: bench/ledger_figures.sh).
    # It holds the file's totals and one game since.
    mkdir -p "$work/meet"
    cp "$work/master.log" "$work/meet/stats.log"
    "$cli" -C "$work/meet" verify Adversarial >/dev/null
    { printf 'GameTypeAdversarial;\r\n'; for k in 1 2 3 4 5 6; do printf 'header\r\n'; done
      player_block Player7; } >"$work/meet/RSResults0.log"
    touch -d '-10 seconds' "$work/meet/RSResults0.log"
    "$cli" -C "$work/meet" poll >/dev/null
    mv "$work/meet/stats.log" "$work/master.log"
    mv "$work/meet/stats-ledger.jsonl" "$work/master.ledger"
    rm -rf "$work/meet"

    for cmd in poll rank "prune --games 0" export; do
        result="$work/runs.txt"; : >"$result"
        for ((i = 0; i < runs; i++)); do
            rm -f "$game"/*
            cp "$work/master.log" "$game/stats.log"
            cp "$work/master.ledger" "$game/stats-ledger.jsonl"
            case "$cmd" in
                poll) cp "$work/master.rsresults" "$game/RSResults0.log"
                      # Older than a second, so the poll takes it as finished without a lease.
                      touch -d '-10 seconds' "$game/RSResults0.log" ;;
            esac
            sync
            case "$cmd" in
                export) timed "$cli" -C "$game" export Adversarial page.html ;;
                *) timed "$cli" -C "$game" $cmd $( [ "$cmd" = poll ] || echo Adversarial ) ;;
            esac
        done
        case "$cmd" in
            export) out_bytes=$(stat -c %s "$game/page.html") ;;
            *) out_bytes=$(stat -c %s "$game/stats.log") ;;
        esac
        if [ "$cmd" = poll ] && [ -e "$game/RSResults0.log" ]; then
            echo "whole_process: the poll left its log behind" >&2; exit 1
        fi
        ms=$(cut -d' ' -f1 "$result" | median)
        kib=$(cut -d' ' -f2 "$result" | sort -n | tail -n 1)
        rm -f "$game"/*
        floor=$(floor_ms "$out_bytes")
        awk -v n="$n" -v c="$cmd" -v ms="$ms" -v f="$floor" -v k="$kib" -v s="$stats_bytes" 'BEGIN {
            printf "%-10s %-16s %10.1f %10.1f %6.2fx %10.1f %10.1f\n", n, c, ms, f, ms / f, k / 1024, s / 1048576 }'
    done
    rm -rf "$game" "$work/master.log" "$work/master.rsresults" "$work/master.ledger"
done
