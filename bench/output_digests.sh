#!/usr/bin/env bash
# The md5 of every output Kalendro writes for the exchange inputs of N events: the event file
# each input's import makes, each export format, and list and upcoming in every format. Two
# builds that print the same lines write the same bytes; a change of the text conversion or
# of a listing shows as the line that differs.
#
#   bench/output_digests.sh BUILD_DIR [N]      (N defaults to 10000)
#
# BUILD_DIR holds screens/kalendro and bench/exchange_inputs. The listings' date is fixed and
# the iCalendar exports are digested without their DTSTAMP lines (the time of the run), so a
# run is repeatable.
set -euo pipefail
[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: bench/output_digests.sh BUILD_DIR [N]" >&2; exit 2; }
build=$(cd "$1" && pwd)
n=${2:-10000}
kalendro=$build/screens/kalendro
work=$(mktemp -d "${TMPDIR:-/tmp}/output-digests.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC

mkdir "$work/in"
"$build/bench/exchange_inputs" "$n" "$work/in" >/dev/null
digest() { printf '%s  %s\n' "$(md5sum | cut -d' ' -f1)" "$1"; }
undated() { sed '/^DTSTAMP:/d'; }

for input in events.ics events.csv events.json contacts.vcf; do
  mkdir "$work/import"
  "$kalendro" -C "$work/import" import "$work/in/$input" >/dev/null 2>&1 || true
  digest "import $input" <"$work/import/reminder.dat"
  rm -rf "$work/import"
done

d=$work/in
for f in ics csv json; do
  "$kalendro" -C "$d" export --format "$f" | undated | digest "export --format $f"
done
"$kalendro" -C "$d" export --format vdir --output "$work/vdir" >/dev/null 2>&1
(cd "$work/vdir" && LC_ALL=C find . -type f | LC_ALL=C sort | xargs cat) | undated | digest "export --format vdir"
for f in text tsv json; do
  "$kalendro" -C "$d" list --format "$f" | digest "list --format $f"
  "$kalendro" -C "$d" upcoming --format "$f" --days 366 --date 2027-01-01 |
    digest "upcoming --format $f --days 366"
done
