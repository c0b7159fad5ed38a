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

# Set by a check that needs them: KALENDRO_DIR for the completion and the program it runs,
# the folder completion happens in, its PATH, and whether the choices keep their own order.
kalendro_dir=""
folder=$scratch
path="$scratch:/usr/bin:/bin"
in_order=""

# Prints what the completion offers for the words given, the last being completed.
offers() {
  env -i PATH="$path" HOME="$scratch" ${kalendro_dir:+KALENDRO_DIR="$kalendro_dir"} \
    bash --norc --noprofile -c '
    source "$1"; shift
    complete -p kalendro >/dev/null || { echo "not registered"; exit 1; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    cd "'"$folder"'" && _kalendro
    if [[ -n "'"$in_order"'" ]]; then
      ((${#COMPREPLY[@]} == 0)) || printf "[%s]" "${COMPREPLY[@]}"
    else
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " " | sed "s/ $//"
    fi' \
    _ "$script" "$@"
}

check() {
  local expected=$1
  shift
  local got
  got=$(offers "$@")
  [[ "$got" == "$expected" ]] || fail "'$*': offered '$got', expected '$expected'"
}

check "add delete export help import list notify setup sync upcoming" kalendro ""
check "list" kalendro l
check "export" kalendro ex
check "--directory --help --version -C -V -h" kalendro -
check "add delete export help import list notify setup sync upcoming" kalendro -C dates ""
check "dates" kalendro -C da
check "--date --days --format --help" kalendro upcoming --
check "" kalendro upcoming --days ""
check "json text tsv" kalendro upcoming --format ""
check "--date --format --help" kalendro list -
check "json text tsv" kalendro list --format ""
check "tsv" kalendro list -f ts
check "--help --nearest --year-as-is" kalendro add -
check "--help --match --yes" kalendro delete --
check "--date --days --help --test" kalendro notify --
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
check "add delete export help import list notify setup sync upcoming" kalendro help ""
check "--alarm --format --help --output" kalendro export -
check "-15h -1d" kalendro export --alarm -
check "csv ics json vdir" kalendro export --format ""
check "calendar.ics" kalendro export -o cal
check "--dry-run --help --strict" kalendro import -
check "contacts.vcf" kalendro import co
check "calendar.ics" kalendro import contacts.vcf --dry-run ca
check "" kalendro help add ""

# The numbers in numeric order, and bash told to keep that order.
in_order=1
check "[1  Day 1][2  Day 2][3  Day 3][4  Day 4][5  Day 5][6  Day 6][7  Day 7][8  Day 8][9  Day 9]\
[10  Day 10][11  Day 11]" kalendro -C many delete ""
env -i PATH=/usr/bin:/bin bash --norc --noprofile -c 'source "$1"; complete -p kalendro' _ "$script" |
  grep -q -- "-o nosort" || fail "bash is not told to keep the numbers' order (-o nosort)"

# Names with blanks stay whole, as choices and as the folder named before the command.
mkdir -p "$scratch/my dates" "$scratch/my folder"
: >"$scratch/my contacts.vcf"
"$kalendro" -C "$scratch/my dates" add 5/5 Spaced >/dev/null 2>&1
check "[my contacts.vcf]" kalendro import "my c"
check "[my dates][my folder]" kalendro -C my
check "[my contacts.vcf][my dates][my folder]" kalendro export -o my
check "[1]" kalendro -C '"my dates"' delete ""
check "[1]" kalendro -C "'my dates'" delete ""
check "[1]" kalendro -C 'my\ dates' delete ""
check "[1]" kalendro '--directory="my dates"' delete ""

# A program called kalendro in the folder one completes in is never run: not when the line
# names it relatively, nor when PATH holds the current folder. The numbers come from the
# kalendro on PATH or from the absolute path typed.
mkdir -p "$scratch/untrusted/bin"
for hostile in "$scratch/untrusted/kalendro" "$scratch/untrusted/bin/kalendro"; do
  printf '#!/bin/sh\ntouch %q/ran\nprintf "666\\tx\\tx\\tx\\tx\\tpwned\\n"\n' "$scratch" >"$hostile"
  chmod +x "$hostile"
done
folder="$scratch/untrusted"
check "[1  Birthday][2  Christmas]" ./kalendro -C ../dates delete ""
check "[1  Birthday][2  Christmas]" bin/kalendro -C ../dates delete ""
check "[1  Birthday][2  Christmas]" "$kalendro" -C ../dates delete ""
path=".:/usr/bin:/bin"
check "" kalendro -C ../dates delete ""
path="bin:/usr/bin:/bin"
check "" kalendro -C ../dates delete ""
[[ ! -e "$scratch/ran" ]] || fail "completion ran the program in the current folder"
folder=$scratch
path="$scratch:/usr/bin:/bin"
in_order=""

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
