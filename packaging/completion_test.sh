#!/usr/bin/env bash
# The bash completion, loaded into a clean bash as bash-completion would load it, offers
# the commands, each command's options and values, and the event numbers for delete with
# their descriptions, from the folder each form of -C names or KALENDRO_DIR; and every
# option it offers is one the program's own help names.
# Usage: completion_test.sh KALENDRO COMPLETION_SCRIPT
set -euo pipefail
kalendro=$(realpath "$1")
script=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -p "$scratch/dates/sub"
: >"$scratch/contacts.vcf"
: >"$scratch/calendar.ics"
"$kalendro" -C "$scratch/dates" add 12/25 Christmas >/dev/null 2>&1
"$kalendro" -C "$scratch/dates" add 3/7 Birthday >/dev/null
mkdir -p "$scratch/many"
for day in 1 2 3 4 5 6 7 8 9 10 11; do
  "$kalendro" -C "$scratch/many" add "1/$day" "Day $day" >/dev/null 2>&1
done
ln -s "$kalendro" "$scratch/kalendro"

# Set by a check that needs the variable, for the completion and the program it runs.
kalendro_dir=""

# Prints what the completion offers for the words given, the last being completed.
offers() {
  env -i PATH="$scratch:/usr/bin:/bin" HOME="$scratch" ${kalendro_dir:+KALENDRO_DIR="$kalendro_dir"} \
    bash --norc --noprofile -c '
    source "$1"; shift
    complete -p kalendro >/dev/null || { echo "not registered"; exit 1; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    cd "'"$scratch"'" && _kalendro
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " " | sed "s/ $//"' \
    _ "$script" "$@"
}

check() {
  local expected=$1
  shift
  local got
  got=$(offers "$@")
  [[ "$got" == "$expected" ]] || fail "'$*': offered '$got', expected '$expected'"
}

check "add delete export help import list notify sync upcoming" kalendro ""
check "list" kalendro l
check "export" kalendro ex
check "--directory --help --version -C -V -h" kalendro -
check "add delete export help import list notify sync upcoming" kalendro -C dates ""
check "dates" kalendro -C da
check "--date --days --format --help" kalendro upcoming --
check "" kalendro upcoming --days ""
check "json text tsv" kalendro upcoming --format ""
check "--date --format --help" kalendro list -
check "json text tsv" kalendro list --format ""
check "tsv" kalendro list -f ts
check "--help --nearest --year-as-is" kalendro add -
check "--help --match --yes" kalendro delete --
check "--date --days --help" kalendro notify --
check "" kalendro delete --match ""
check "1  Birthday 2  Christmas" kalendro -C dates delete ""
check "1  Birthday 2  Christmas" kalendro -Cdates delete ""
check "1  Birthday 2  Christmas" kalendro --directory=dates delete ""
check "1  Birthday 2  Christmas" kalendro --directory = dates delete ""
check "1  Birthday 2  Christmas" kalendro -C "~/dates" delete ""
check "1  Birthday 2  Christmas" kalendro --directory "~/dates" delete --yes ""
check "2" kalendro -C dates delete 2
check "" kalendro delete ""
check "1  Day 1 10  Day 10 11  Day 11" kalendro -C many delete 1
check "10" kalendro -C many delete 10
kalendro_dir="$scratch/dates"
check "1  Birthday 2  Christmas" kalendro delete ""
check "1  Day 1 10  Day 10 11  Day 11" kalendro -C many delete 1
kalendro_dir=""
check "add delete export help import list notify sync upcoming" kalendro help ""
check "--alarm --format --help --output" kalendro export -
check "-15h -1d" kalendro export --alarm -
check "csv ics json vdir" kalendro export --format ""
check "calendar.ics" kalendro export -o cal
check "--dry-run --help --strict" kalendro import -
check "contacts.vcf" kalendro import co
check "calendar.ics" kalendro import contacts.vcf --dry-run ca
check "" kalendro help add ""

# What is offered must be what the program takes, and all of it: the commands its help
# lists, and for each the options its own help names.
listed=$("$kalendro" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' |
  LC_ALL=C sort | tr "\n" " " | sed "s/ $//")
[[ -n $listed ]] || fail "the program's help lists no commands"
check "$listed" kalendro ""
for command in $listed; do
  [[ $command == help ]] && continue
  named=$("$kalendro" help "$command" | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u |
    tr "\n" " " | sed "s/ $//")
  offered=$(offers kalendro "$command" -- | tr " " "\n" | LC_ALL=C sort -u | tr "\n" " " |
    sed "s/ $//")
  [[ "$offered" == "$named" ]] ||
    fail "for $command the completion offers '$offered', its help names '$named'"
done
echo "completion OK"
