#!/usr/bin/env bash
# The bash completion, loaded into a clean bash as bash-completion would load it, offers
# the commands, each command's options and values, and the event numbers for delete; and
# every option it offers is one the program's own help names.
# Usage: completion_test.sh KALENDRO COMPLETION_SCRIPT
set -euo pipefail
kalendro=$(realpath "$1")
script=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -p "$scratch/dates/sub"
: >"$scratch/contacts.vcf"
: >"$scratch/calendar.ics"
"$kalendro" -C "$scratch/dates" add 12/25 Christmas
"$kalendro" -C "$scratch/dates" add 3/7 Birthday
ln -s "$kalendro" "$scratch/kalendro"

# Prints what the completion offers for the words given, the last being completed.
offers() {
  env -i PATH="$scratch:/usr/bin:/bin" HOME="$scratch" bash --norc --noprofile -c '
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

check "add delete export help import list upcoming" kalendro ""
check "list" kalendro l
check "export" kalendro ex
check "--directory --help --version -C -V -h" kalendro -
check "add delete export help import list upcoming" kalendro -C dates ""
check "dates" kalendro -C da
check "--date --days --help" kalendro upcoming --
check "" kalendro upcoming --days ""
check "--format --help" kalendro list -
check "json text tsv" kalendro list --format ""
check "tsv" kalendro list -f ts
check "--help" kalendro add -
check "--help --yes" kalendro delete --
check "1 2" kalendro -C dates delete ""
check "add delete export help import list upcoming" kalendro help ""
check "--format --help --output" kalendro export -
check "csv ics json vdir" kalendro export --format ""
check "calendar.ics" kalendro export -o cal
check "--dry-run --help" kalendro import -
check "contacts.vcf" kalendro import co
check "calendar.ics" kalendro import contacts.vcf --dry-run ca
check "" kalendro help add ""

# What is offered must be what the program takes.
for command in upcoming list add delete export import; do
  for option in $(offers kalendro "$command" --); do
    "$kalendro" help "$command" | grep -q -- "$option" ||
      fail "the completion offers $option for $command, which its help does not name"
  done
done
echo "completion OK"
