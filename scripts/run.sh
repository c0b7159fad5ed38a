#!/usr/bin/env bash
# Builds Kalendro (the program, its modules and what an install takes from build/) and runs
# it in the current directory, where it keeps reminder.dat.
# The build says one line, kept up to date on a terminal; its output goes to build/build.log,
# whose end is shown if the build fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/deps.sh" --run-only
build="$here/build"
log="$build/build.log"
mkdir -p "$build"

# Reads the build's output and shows how far it is: cmake's "[ 42%]" or ninja's "[5/40]".
progress() {
  local line shown=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ -t 2 ]] || continue
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      shown="${BASH_REMATCH[1]}%"
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      shown="$((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))%"
    else
      continue
    fi
    printf '\rkalendro: building (%s) %s' "${log#"$here"/}" "$shown" >&2
  done
}

if [[ -t 2 ]]; then
  printf 'kalendro: building (%s)' "${log#"$here"/}" >&2
else
  printf 'kalendro: building (%s)\n' "${log#"$here"/}" >&2
fi
: >"$log"
status=0
{
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALENDRO_TESTS=OFF &&
    cmake --build "$build" -j"$(nproc)"
} 2>&1 | progress || status=$?
[[ -t 2 ]] && printf '\n' >&2
if [[ $status -ne 0 ]]; then
  printf 'kalendro: the build failed; the end of %s:\n' "$log" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
warnings=$(grep -c 'warning:' "$log" || true)
if [[ $warnings -gt 0 ]]; then
  printf 'kalendro: %s compiler warnings, see %s\n' "$warnings" "$log" >&2
fi
exec "$here/build/screens/kalendro" "$@"
