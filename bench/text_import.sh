#!/usr/bin/env bash
# What the conversion of text into code page 437 costs an import, beside the limits it is
# held to: the CSV import of N events (default 100,000) beside csv_floor.c, a plain C import
# that parses, sorts and writes the same records; the JSON import beside nlohmann-json
# parsing the same file alone (json_floor.cpp: its SAX parser, and the whole document); and
# the import of 1,000 names in Chinese (which need ICU's Any-Latin) and in Danish (ø, which
# code page 437 lacks) beside 1,000 ASCII names, as iCalendar and as vCard files. Figures, not
# a test.
#
#   bench/text_import.sh [--runs R] [--callgrind] [--events N] BUILD_DIR...
#
# Each BUILD_DIR holds screens/kalendro (the first also bench/exchange_inputs and
# bench/run_measured), so a build of before and after a change can be set side by side: one
# column each. Times are the fastest wall time of R runs (default 5) into an empty folder;
# --callgrind adds the instructions of one run of each under valgrind (slow).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() { echo "usage: bench/text_import.sh [--runs R] [--callgrind] [--events N] BUILD_DIR..." >&2; exit 2; }

runs=5 callgrind=0 events=100000
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --runs) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    --events) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage; events=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ $# -ge 1 ]] || usage
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
first=${builds[0]}

work=$(mktemp -d "${TMPDIR:-/tmp}/text-import.XXXXXX")
trap 'rm -rf "$work"' EXIT
"${CC:-cc}" -O2 -o "$work/csv_floor" "$here/csv_floor.c"
"${CXX:-c++}" -std=c++20 -O2 -o "$work/json_floor" "$here/json_floor.cpp"
runner=$first/bench/run_measured

mkdir "$work/in"
"$first/bench/exchange_inputs" "$events" "$work/in" >/dev/null

# Names of one script, 1,000 of them, as an iCalendar and a vCard file.
names() {
  local script=$1 given family
  case $script in
    ascii) given=(Anna Lars Maria Peter Ingrid Jonas Karen Mikkel) family=(Berg Holm Lund Dahl) ;;
    danish) given=(Søren Bjørn Jørgen Ørsted Sørine Jøns Møller Kjøller)
      family=(Ørsted Bøgh Løvgren Sørensen) ;;
    chinese) given=(李雷 王芳 张伟 刘洋 陈静 杨帆 赵敏 黄磊) family=(先生 女士 同学 老师) ;;
  esac
  local ics=$work/$script.ics vcf=$work/$script.vcf
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Names//EN\r\n' >"$ics"
  : >"$vcf"
  for ((i = 0; i < 1000; ++i)); do
    local name="${given[i % 8]} ${family[(i / 8) % 4]} $i"
    local month=$((1 + i % 12)) day=$((1 + i % 28))
    printf 'BEGIN:VEVENT\r\nUID:n%d@bench.example\r\nDTSTAMP:20260101T120000Z\r\nDTSTART;VALUE=DATE:1980%02d%02d\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:%s\r\nEND:VEVENT\r\n' \
      "$i" "$month" "$day" "$name" >>"$ics"
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s\r\nBDAY:1980-%02d-%02d\r\nEND:VCARD\r\n' \
      "$name" "$month" "$day" >>"$vcf"
  done
  printf 'END:VCALENDAR\r\n' >>"$ics"
}
for s in ascii danish chinese; do names "$s"; done

# The fastest wall time of the runs of a command; each import into a new empty folder.
best() {
  local fastest="" t
  for ((r = 0; r < runs; ++r)); do
    rm -rf "$work/into" && mkdir "$work/into"
    t=$("$runner" "$work/out" "$work/err" -- "$@" | cut -d' ' -f1)
    if [[ -z $fastest ]] || awk -v a="$t" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then fastest=$t; fi
  done
  echo "$fastest"
}
instructions() {
  rm -rf "$work/into" && mkdir "$work/into"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

job() {  # label, then the command with INTO for the folder
  local label=$1
  shift
  local line="$label" cmd=() t
  for a in "$@"; do cmd+=("${a//INTO/$work/into}"); done
  t=$(best "${cmd[@]}")
  line+=$'\t'"$t"
  if [[ $callgrind == 1 ]]; then line+=$'\t'"$(instructions "${cmd[@]}")"; fi
  printf '%s\n' "$line"
}

echo "# floors (seconds, then instructions with --callgrind)"
job "csv_floor $events" "$work/csv_floor" "$work/in/events.csv" INTO | tee "$work/floor.csv"
job "json_floor sax $events" "$work/json_floor" sax "$work/in/events.json" | tee "$work/floor.sax"
job "json_floor dom $events" "$work/json_floor" dom "$work/in/events.json" | tee "$work/floor.dom"
for b in "${builds[@]}"; do
  k=$b/screens/kalendro
  echo "# $b"
  csv=$(job "import events.csv" "$k" -C INTO import "$work/in/events.csv")
  json=$(job "import events.json" "$k" -C INTO import "$work/in/events.json")
  printf '%s\tx floor %s\n' "$csv" "$(ratio "$(cut -f2 <<<"$csv")" "$(cut -f2 "$work/floor.csv")")"
  printf '%s\tx sax %s\tx dom %s\n' "$json" "$(ratio "$(cut -f2 <<<"$json")" "$(cut -f2 "$work/floor.sax")")" \
    "$(ratio "$(cut -f2 <<<"$json")" "$(cut -f2 "$work/floor.dom")")"
  for f in ics vcf; do
    ascii=$(job "import 1000 ascii.$f" "$k" -C INTO import "$work/ascii.$f")
    printf '%s\n' "$ascii"
    for s in danish chinese; do
      one=$(job "import 1000 $s.$f" "$k" -C INTO import "$work/$s.$f")
      printf '%s\tx ascii %s\n' "$one" "$(ratio "$(cut -f2 <<<"$one")" "$(cut -f2 <<<"$ascii")")"
    done
  done
done
