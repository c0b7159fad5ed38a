#!/usr/bin/env bash
# How import, export and the JSON and TSV listings scale with the number of events, beside
# cat of the same file and beside libical alone, and whether every export comes back: each
# export imported into an empty folder must give the original reminder.dat byte for byte.
# Figures, not a test: a job that Kalendro refuses is a row saying so. Exits 1 when a round
# trip failed (a refused import of an export included), else 0.
#
#   bench/exchange_sizes.sh [--tsv FILE] [--runs R] [--timeout S] BUILD_DIR [SIZES...]
#
# BUILD_DIR holds screens/kalendro; its bench/ holds exchange_inputs, run_measured and
# ical_floor when it was configured with -DKALENDRO_BENCH=ON, else they are compiled here
# from this script's folder, so a build of any branch can be measured. SIZES default to
# 1000 10000 100000 1000000. Each job runs R times (default 3 up to 10,000 events, once
# above): the fastest wall time is shown, with its CPU time, and the largest peak memory.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  echo "usage: bench/exchange_sizes.sh [--tsv FILE] [--runs R] [--timeout S] BUILD_DIR" \
    "[SIZES...]" >&2
  exit 2
}

tsv="" runs="" timeout=900
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --tsv) [[ $# -ge 2 ]] || usage; tsv=$2; shift 2 ;;
    --runs) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
    --timeout) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage; timeout=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ $# -ge 1 ]] || usage
build=$(cd "$1" && pwd) || usage
shift
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 10000 100000 1000000)
for n in "${sizes[@]}"; do [[ $n =~ ^[1-9][0-9]*$ ]] || usage; done
kalendro=$build/screens/kalendro
[[ -x $kalendro ]] || { echo "exchange_sizes: no $kalendro" >&2; exit 2; }
if [[ -n $tsv ]]; then : >"$tsv" || exit 2; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/exchange-sizes.XXXXXX")
trap 'rm -rf "$work"' EXIT

tool() {
  local name=$1 flags=()
  if [[ -x $build/bench/$name ]]; then
    echo "$build/bench/$name"
    return
  fi
  [[ $name == ical_floor ]] && read -ra flags <<<"$(pkg-config --cflags --libs libical)"
  mkdir -p "$work/tools"
  "${CXX:-c++}" -std=c++20 -O2 -o "$work/tools/$name" "$here/$name.cpp" "${flags[@]}" >&2 ||
    { echo "exchange_sizes: cannot build $name" >&2; exit 2; }
  echo "$work/tools/$name"
}
inputs=$(tool exchange_inputs)
runner=$(tool run_measured)
floor=$(tool ical_floor)

columns='%-6s %8s  %-18s %10s %10s %9s %8s %8s  %s\n'
emit() {  # format size job seconds cpu peak x-cat x-floor note
  printf "$columns" "$@"
  if [[ -n $tsv ]]; then
    local IFS=$'\t'
    echo "$*" >>"$tsv"
  fi
}
printf "$columns" format size job seconds "cpu s" "peak MiB" "x cat" "x floor" note
if [[ -n $tsv ]]; then
  printf 'format\tsize\tjob\tseconds\tcpu_seconds\tpeak_mib\tx_cat\tx_floor\tnote\n' >"$tsv"
fi

# What a failed job said: its last message, without "kalendro: " and the scratch folder.
said() {
  local line
  line=$(grep -v '^kalendro: created ' "$1" | tail -n 1 || true)
  line=${line#kalendro: }
  line=${line//$d\//}
  echo "${line//$work\//}"
}

# measure SETUP OUT -- COMMAND...: runs COMMAND $repeat times, SETUP (a function name, or
# "none") before each, standard output into OUT. Sets wall, cpu, kib and outcome ("" when
# it exited 0, else what went wrong); the errors stay in $work/err.
measure() {
  local setup=$1 out=$2 best="" r
  shift 3
  kib=0 outcome=""
  for ((r = 0; r < repeat; ++r)); do
    [[ $setup == none ]] || "$setup"
    local w c k how code
    read -r w c k how code < <("$runner" --timeout "$timeout" "$out" "$work/err" -- "$@")
    if [[ -z $best ]] || awk -v a="$w" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$w wall=$w cpu=$c
    fi
    ((k > kib)) && kib=$k
    if [[ $how == signal ]]; then
      outcome="killed by signal $code"
      [[ $code == 14 ]] && outcome="stopped after $timeout s"
    elif [[ $code == 1 ]]; then
      outcome="refused: $(said "$work/err")"
    elif [[ $code != 0 ]]; then
      outcome="exit $code: $(said "$work/err")"
    fi
    [[ -z $outcome ]] || break
  done
}

ratio() {  # ratio A B: A / B, or "-" without a B
  if [[ -z $2 ]]; then echo -; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; fi
}

# row FORMAT JOB CAT_SECONDS FLOOR_SECONDS NOTE, for the job just measured: a job that
# failed gets no ratios, and the peak of one that did not is kept for the slopes.
declare -A peak_kib seen  # peaks by "format|job|size"; seen by "format|job"
job_keys=()               # every "format|job" with a peak, in the order first seen
row() {
  local x_cat=- x_floor=-
  if [[ -z $outcome ]]; then
    x_cat=$(ratio "$wall" "$3") x_floor=$(ratio "$wall" "$4")
    [[ -n ${seen[$1|$2]-} ]] || job_keys+=("$1|$2")
    seen[$1|$2]=1
    peak_kib[$1|$2|$n]=$kib
  fi
  emit "$1" "$n" "$2" "$(printf %.4f "$wall")" "$(printf %.4f "$cpu")" \
    "$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')" "$x_cat" "$x_floor" "$5"
}

declare -A cat_of  # seconds of cat, by file
cat_row() {  # cat_row FORMAT FILE...
  local format=$1
  shift
  measure none /dev/null -- cat "$@"
  cat_of[$1]=$wall last_cat=$wall
  row "$format" cat "" "" "$(du -shc --apparent-size "$@" | tail -n 1 | cut -f 1)"
}

fresh_import() { rm -rf "$d/into" && mkdir "$d/into"; }
fresh_vdir() { rm -rf "$d/vdir"; }
summary() { said "$work/err"; }

failures=0
round_trips=()
for n in "${sizes[@]}"; do
  repeat=${runs:-$((n <= 10000 ? 3 : 1))}
  d=$work/$n
  mkdir "$d"
  "$inputs" "$n" "$d"
  cat "$d"/* >/dev/null  # in the page cache for every contender alike

  cat_row dat "$d/reminder.dat"
  for f in ics vcf csv json; do
    file=$d/events.$f
    [[ $f == vcf ]] && file=$d/contacts.vcf
    cat_row "$f" "$file"
  done
  measure none "$work/floor" -- "$floor" read "$d/events.ics"
  [[ -z $outcome ]] && floor_read=$wall || floor_read=""
  row ics "floor read" "${cat_of[$d/events.ics]}" "" "${outcome:-$(cat "$work/floor")}"
  measure none /dev/null -- "$floor" write "$n"
  [[ -z $outcome ]] && floor_write=$wall || floor_write=""
  row ics "floor write" "${cat_of[$d/reminder.dat]}" "" "$outcome"

  for f in ics vcf csv json; do
    file=$d/events.$f
    [[ $f == vcf ]] && file=$d/contacts.vcf
    measure fresh_import /dev/null -- "$kalendro" -C "$d/into" import "$file"
    [[ $f == ics ]] && fl=$floor_read || fl=""
    row "$f" import "${cat_of[$file]}" "$fl" "${outcome:-$(summary)}"
  done

  dat_cat=${cat_of[$d/reminder.dat]}
  exports=(ics csv json)
  for f in ics csv json; do
    [[ $f == ics ]] && fl=$floor_write || fl=""
    measure none /dev/null -- "$kalendro" -C "$d" export --format "$f"
    row "$f" "export > /dev/null" "$dat_cat" "$fl" "$outcome"
    measure none /dev/null -- "$kalendro" -C "$d" export --format "$f" --output "$d/export.$f"
    row "$f" "export > file" "$dat_cat" "$fl" "$outcome"
  done
  if ((n <= 10000)); then
    measure fresh_vdir /dev/null -- "$kalendro" -C "$d" export --format vdir --output "$d/vdir"
    row vdir "export > folder" "$dat_cat" "$floor_write" "$outcome"
    exports+=(vdir)
  fi

  for f in "${exports[@]}"; do
    exported=$d/export.$f
    [[ $f == vdir ]] && exported=$d/vdir
    if [[ ! -e $exported ]]; then
      emit "$f" "$n" reimport - - - - - "round trip FAILED: no export"
      round_trips+=("$f $n FAILED: no export")
      failures=$((failures + 1))
      continue
    fi
    if [[ $f == vdir ]]; then
      cat_row vdir "$exported"/*
      fl=""
    else
      cat_row "$f" "$exported"
      fl=""
      if [[ $f == ics ]]; then
        measure none "$work/floor" -- "$floor" read "$exported"
        [[ -z $outcome ]] && fl=$wall
        row ics "floor reread" "$last_cat" "" "${outcome:-$(cat "$work/floor")}"
      fi
    fi
    measure fresh_import /dev/null -- "$kalendro" -C "$d/into" import "$exported"
    if [[ -n $outcome ]]; then
      verdict="FAILED: $outcome"
    elif compared=$("$inputs" compare "$d/reminder.dat" "$d/into/reminder.dat"); then
      verdict=ok
    else
      verdict="FAILED: $compared"
    fi
    [[ $verdict == ok ]] || failures=$((failures + 1))
    row "$f" reimport "$last_cat" "$fl" "round trip $verdict"
    round_trips+=("$f $n $verdict")
  done

  for f in json tsv; do
    measure none /dev/null -- "$kalendro" -C "$d" list --format "$f"
    row "$f" list "$dat_cat" "" "$outcome"
    measure none /dev/null -- "$kalendro" -C "$d" upcoming --format "$f" --days 366 \
      --date 2027-01-01
    row "$f" "upcoming 366 days" "$dat_cat" "" "$outcome"
  done
  rm -rf "$d"
done

# Peak memory per event from one size to the next: what each job holds per event it reads or
# writes, beyond what it needs at any size. Flat is 0.
if ((${#sizes[@]} > 1)); then
  echo
  printf '%-6s %-18s' "" "bytes per event"
  for ((i = 1; i < ${#sizes[@]}; ++i)); do printf ' %17s' "${sizes[i - 1]}..${sizes[i]}"; done
  echo
  for key in "${job_keys[@]-}"; do
    [[ -n $key && $key != *"|cat" ]] || continue
    printf '%-6s %-18s' "${key%%|*}" "${key#*|}"
    for ((i = 1; i < ${#sizes[@]}; ++i)); do
      a=${peak_kib[$key|${sizes[i - 1]}]-} b=${peak_kib[$key|${sizes[i]}]-}
      if [[ -n $a && -n $b ]]; then
        printf ' %17s' "$(awk -v a="$a" -v b="$b" -v m="${sizes[i - 1]}" -v n="${sizes[i]}" \
          'BEGIN { printf "%.0f", (b - a) * 1024 / (n - m) }')"
      else
        printf ' %17s' -
      fi
    done
    echo
  done
fi

echo
for r in "${round_trips[@]}"; do
  read -r f size verdict <<<"$r"
  printf 'round trip %-4s %8s  %s\n' "$f" "$size" "$verdict"
done
((failures == 0))
