#!/usr/bin/env bash
# The key-byte examples of the README's scripting section work as written in a POSIX sh
# (dash where it is /bin/sh): the first adds Christmas, the second deletes it again.
# Usage: readme_scripting_test.sh KALENDRO_BINARY README
set -euo pipefail
kalendro=$(realpath "$1")
readme=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mapfile -t examples < <(sed -n '/^## Scripting/,/^## /p' "$readme" |
  grep -o "printf '[^']*' | kalendro")
((${#examples[@]} == 2)) || fail "expected two key-byte examples, found ${#examples[@]}"
ln -s "$kalendro" "$scratch/kalendro"
mkdir "$scratch/dates"

run() {
  (cd "$scratch/dates" && PATH="$scratch:/usr/bin:/bin" sh -c "$1" </dev/null >/dev/null) ||
    fail "'$1' exited with $?"
}

run "${examples[0]}"
listed=$("$kalendro" -C "$scratch/dates" list --format tsv)
[[ "$listed" == $'1\t12\t25\t\tDecember 25\tChristmas' ]] ||
  fail "after '${examples[0]}' the events are: $listed"
run "${examples[1]}"
listed=$("$kalendro" -C "$scratch/dates" list)
[[ -z "$listed" ]] || fail "after '${examples[1]}' the events are: $listed"
echo "README scripting examples OK"
