# Game folder fixtures the whole-process benchmarks share (sourced, not run).

# Sets $work to a fresh folder beside the build ($1), removed when the script ends; $2
# names the script in messages. Never on a tmpfs, where syncing would measure nothing.
make_work_dir() {
    work="$(mktemp -d "$1/$2-XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    if [ "$(stat -f -c %T "$work")" = tmpfs ]; then
        echo "$2: $work is on a tmpfs; syncing would measure nothing" >&2
        exit 1
    fi
}

# N records as the benchmarks in bench/ make them: skills scattered through the file, one
# deleted record in 50.
make_stats() {
    perl -e '
        my $n = shift;
        binmode STDOUT;
        my $out = "";
        for my $i (0 .. $n - 1) {
            my $name = ($i % 50 == 49) ? "" : "Player$i";
            my $g = 1 + $i % 40;
            $out .= pack("C a50 C l< l< l< l< l< l< l< l<", length $name, $name, 0,
                         (($i * 7919) % 4294967296) % 2000, $i % 13, $g, 30, 30 * $g, 100 * $g, 3 * $g, 0);
            if (length $out >= 1 << 20) { print $out; $out = ""; }
        }
        print $out;' "$1"
}

# 16 players: 8 recorded ones spread through the file and 8 new ones.
make_log() {
    local n=$1 k
    {
        printf 'GameTypeAdversarial;\r\n'
        for k in 1 2 3 4 5 6; do printf 'header\r\n'; done
        for k in 0 1 2 3 4 5 6 7; do
            player_block "Player$((k * (n / 8) + 7))"
            player_block "Newcomer$k"
        done
    }
}

player_block() {
    printf '[Player]\r\nSquad\r\nKit\r\nPlayerStatus    2;\r\nPlayerName     %s;\r\n' "$1"
    printf 'PlayerKills        3;\r\nHitPercentage     40;\r\nPlayerRoundsFired      120;\r\n'
    printf 'PlayerRoundsTaken      9;\r\nMedals\r\nObjectives\r\n[End]\r\n'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
