#!/usr/bin/env bash
# The manual pages as built: each renders without a warning from man or groff, and the
# page of skirmora-stats-cli has an entry for every command the program's usage lists.
#   man_pages_test.sh BUILD_DIR
set -euo pipefail
build="$1"
export LC_ALL=C.UTF-8 MANWIDTH=80

fail() { echo "FAIL: $*" >&2; exit 1; }

pages=("$build"/dist/*.1)
[ -e "${pages[0]}" ] || fail "no manual page in $build/dist"
for page in "${pages[@]}"; do
    warnings="$(man --warnings=w -l "$page" 2>&1 >/dev/null)" || fail "man -l $page failed: $warnings"
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings:"$'\n'"$warnings"
done

rendered="$(man -l "$build/dist/skirmora-stats-cli.1")"
commands_section="$(sed -n '/^COMMANDS$/,/^[A-Z]/p' <<<"$rendered")"
mapfile -t commands < <("$build/src/cli/skirmora-stats-cli" --help | sed -n '/^commands:$/,/^$/p' |
    sed -n 's/^  \([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p' | sort -u)
[ ${#commands[@]} -ge 8 ] || fail "found only ${#commands[@]} commands in the usage: ${commands[*]}"
for command in "${commands[@]}"; do
    grep -Eq "^ {7}$command( |$)" <<<"$commands_section" || fail "the manual page has no entry for '$command'"
done
echo "ok: ${#pages[@]} pages, commands ${commands[*]}"
