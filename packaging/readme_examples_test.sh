#!/usr/bin/env bash
# The README's scripting examples do what it says they do under a POSIX shell, not bash:
# each code block after a "<!-- sh-example: NAME -->" line runs under dash, in README order,
# in one scratch directory, and reminder.dat must then hold the bytes listed for NAME below.
# Usage: readme_examples_test.sh KALENDRO_BINARY README
set -euo pipefail
kalendro=$(realpath "$1")
readme=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

posix_sh=$(command -v dash) || fail "dash is not installed"

# Record bytes as hex, one byte a line: month, day, year little-endian, then the text padded
# with blanks to 50 bytes.
le16() { printf '%02x\n%02x\n' $(($1 & 255)) $((($1 >> 8) & 255)); }
record() {
  le16 "$1"
  le16 "$2"
  le16 "$3"
  printf '%-50s' "$4" | od -An -v -tx1 | tr -s ' ' '\n' | grep -v '^$'
}
zeros() { printf '00\n%.0s' $(seq 56); }
declare -A expected=(
  [add-christmas]="$(zeros; record 12 25 0 Christmas)"
  [delete-event-1]="$(zeros; zeros)"
)

# NAME on a line of its own, then the block's lines, then "." to end it.
awk '/^<!-- sh-example: [a-z0-9-]+ -->$/ { name = $3; next }
     name != "" && /^```sh$/ { print name; inside = 1; next }
     inside && /^```$/ { print "."; inside = 0; name = ""; next }
     inside { print "  " $0; next }
     { name = "" }' "$readme" >"$scratch/examples"

mkdir "$scratch/bin" "$scratch/run"
ln -s "$kalendro" "$scratch/bin/kalendro"
ran=()
while IFS= read -r name; do
  [[ -n ${expected[$name]+set} ]] || fail "no expected reminder.dat for the README example '$name'"
  script=""
  while IFS= read -r line && [[ $line != . ]]; do script+="${line#  }"$'\n'; done
  # setsid: no controlling terminal, so no screen is drawn over the tester's terminal.
  status=0
  (cd "$scratch/run" && PATH="$scratch/bin:$PATH" setsid -w "$posix_sh" -c "$script" \
     </dev/null >"$scratch/out" 2>&1) || status=$?
  [[ $status -eq 0 ]] || fail "example $name exited with $status: $(cat -v "$scratch/out")"
  [[ ! -s "$scratch/out" ]] || fail "example $name printed: $(cat -v "$scratch/out")"
  actual=$(od -An -v -tx1 "$scratch/run/reminder.dat" | tr -s ' ' '\n' | grep -v '^$')
  [[ "$actual" == "${expected[$name]}" ]] ||
    fail "after example $name reminder.dat is:"$'\n'"$(od -A d -t x1 "$scratch/run/reminder.dat")"
  ran+=("$name")
done <"$scratch/examples"

for name in "${!expected[@]}"; do
  [[ " ${ran[*]} " == *" $name "* ]] || fail "the README has no example '$name'"
done
echo "README examples OK under $posix_sh: ${ran[*]}"
