#!/usr/bin/env bash
# What the ledger costs, in whole processes as the user runs them:
#   - `history Adversarial --last 20` on a ledger of 1,000,000 games, beside `tail -n 20`
#     of the same file (reading a file's last lines and nothing more);
#   - one poll (16 players, 8 new, a stats file of 100,000 records) in a folder whose
#     ledger holds those games, beside the same poll by a build from before the ledger
#     (--prior BUILD_DIR); and the same poll in a folder without a ledger yet, where it
#     first writes the stats file's base entry; and a deletion of a name that is not
#     there, which changes nothing and so writes no base entry either.
#
#   bench/ledger_figures.sh BUILD_DIR [--prior BUILD_DIR] [--games N] [--runs N]
#
# The ledger is written by BUILD_DIR/bench/make_ledger (as the program writes its
# entries) and synced; each poll's set-up is written and synced before it, outside the
# timed part, in a folder beside the build (not a tmpfs). The two commands of a row run
# in turn; the row shows the median of each and the median of their ratios run by run.
set -euo pipefail

usage() { echo "usage: bench/ledger_figures.sh BUILD_DIR [--prior BUILD_DIR] [--games N] [--runs N]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build="$(cd "$1" && pwd)"; shift
prior=""
games=1000000
runs=9
while [ $# -gt 0 ]; do
    case "$1" in
        --prior) [ $# -ge 2 ] || usage; prior="$(cd "$2" && pwd)"; shift 2 ;;
        --games) [ $# -ge 2 ] || usage; games="$2"; shift 2 ;;
        --runs) [ $# -ge 2 ] || usage; runs="$2"; shift 2 ;;
        *) usage ;;
    esac
done

cli="$build/src/cli/skirmora-stats-cli"
make_ledger="$build/bench/make_ledger"
for f in "$cli" "$make_ledger" ${prior:+"$prior/src/cli/skirmora-stats-cli"}; do
    [ -x "$f" ] || { echo "ledger_figures: no $f; build first" >&2; exit 1; }
done
command -v perl >/dev/null || { echo "ledger_figures: perl is missing" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/game_folder_fixtures.sh"
make_work_dir "$build" ledger_figures

# Wall milliseconds of one run of "$@", its output thrown away.
ms() {
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" >/dev/null
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
}

# Prints a row from the file $pairs of "<ms A> <ms B>" lines.
row() {
    local what=$1 a b r
    a=$(cut -d' ' -f1 "$pairs" | median)
    b=$(cut -d' ' -f2 "$pairs" | median)
    r=$(awk '{ printf "%.3f\n", $1 / $2 }' "$pairs" | median)
    printf '%-48s %10.1f %-24s %10.1f %7.2fx\n' "$what" "$a" "$2" "$b" "$r"
}

game="$work/game"
mkdir -p "$game"
ledger="$game/stats-ledger.jsonl"
"$make_ledger" "$ledger" "$games"
ledger_bytes=$(stat -c %s "$ledger")
sync
printf '%s games, a ledger of %.0f MiB; median of %s runs\n' "$games" "$(awk -v b="$ledger_bytes" 'BEGIN { print b / 1048576 }')" "$runs"
printf '%-48s %10s %-24s %10s %8s\n' command "ms" baseline "ms" ratio

shown=$("$cli" -C "$game" history Adversarial --last 20 | grep -c '^game ')
[ "$shown" = 20 ] || { echo "ledger_figures: history showed $shown games, not 20" >&2; exit 1; }
pairs="$work/pairs"; : >"$pairs"
for ((i = 0; i < runs; i++)); do
    echo "$(ms "$cli" -C "$game" history Adversarial --last 20) $(ms tail -n 20 "$ledger")" >>"$pairs"
done
row "history Adversarial --last 20" "tail -n 20"

if [ -n "$prior" ]; then
    stats=100000
    make_stats "$stats" >"$work/master.log"
    make_log "$stats" >"$work/master.rsresults"
    # The folder as before each poll: the stats file, the log, the ledger at its own length.
    set_up() {
        cp "$work/master.log" "$game/stats.log"
        cp "$work/master.rsresults" "$game/RSResults0.log"
        # Older than a second, so the poll takes it as finished without a lease.
        touch -d '-10 seconds' "$game/RSResults0.log"
        if [ "$1" = keep ]; then truncate -s "$ledger_bytes" "$ledger"; else rm -f "$ledger"; fi
        sync
    }
    run_poll() {
        local t
        t=$(ms "$1" -C "$game" poll)
        [ ! -e "$game/RSResults0.log" ] || { echo "ledger_figures: the poll left its log behind" >&2; exit 1; }
        echo "$t"
    }
    : >"$pairs"
    for ((i = 0; i < runs; i++)); do
        set_up keep; a=$(run_poll "$cli")
        set_up keep; b=$(run_poll "$prior/src/cli/skirmora-stats-cli")
        echo "$a $b" >>"$pairs"
    done
    row "poll, $stats records, ledger of $games games" "poll before the ledger"
    mv "$ledger" "$work/ledger.kept"
    : >"$pairs"
    for ((i = 0; i < runs; i++)); do
        set_up none; a=$(run_poll "$cli")
        set_up none; b=$(run_poll "$prior/src/cli/skirmora-stats-cli")
        echo "$a $b" >>"$pairs"
    done
    row "poll, $stats records, first base entry" "poll before the ledger"
    # A command that changes nothing makes no base entry, and reads the file no more for it.
    : >"$pairs"
    for ((i = 0; i < runs; i++)); do
        set_up none; a=$(ms "$cli" -C "$game" delete Adversarial Nobody)
        set_up none; b=$(ms "$prior/src/cli/skirmora-stats-cli" -C "$game" delete Adversarial Nobody)
        echo "$a $b" >>"$pairs"
    done
    [ ! -e "$ledger" ] || { echo "ledger_figures: a deletion of nobody wrote the ledger" >&2; exit 1; }
    row "delete Nobody, $stats records, no ledger yet" "delete before the ledger"
fi
