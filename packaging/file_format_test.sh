#!/usr/bin/env bash
# The hex example in the file-format notes is what the program really writes: the events
# of the example are added and one deleted through scripted input, and the resulting
# reminder.dat must equal the dump byte for byte.
# Usage: file_format_test.sh KALENDRO_BINARY FILE_FORMAT_MD
set -euo pipefail
kalendro=$(realpath "$1")
doc=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The dump as one byte per line: "OFFSET: b0 b1 ... b7  text  note" lines, and "*" for
# lines repeating the one above up to the next offset.
awk '
  /^[0-9a-f]+: [0-9a-f][0-9a-f] / {
    offset = strtonum_hex(substr($1, 1, 8))
    if (star) { while (pos < offset) for (i = 1; i <= 8; i++) { print last[i]; pos++ } }
    star = 0
    if (pos != offset) { print "offset " $1 " out of sequence" > "/dev/stderr"; exit 1 }
    for (i = 1; i <= 8; i++) { last[i] = $(i + 1); print last[i]; pos++ }
    next
  }
  /^\*$/ { star = 1 }
  function strtonum_hex(s,   n, k, c) {
    n = 0
    for (k = 1; k <= length(s); k++) n = n * 16 + index("0123456789abcdef", substr(s, k, 1)) - 1
    return n
  }
' "$doc" >"$scratch/expected.hex"
[[ -s "$scratch/expected.hex" ]] || fail "no hex dump found in $doc"

# Menu key 2 and the four answers, "y" and the final Enter, three times; then menu key 3,
# event 2 ("Market day"), "y" and Enter. The input ends at the menu: a normal end.
keys() {
  printf '2'; printf '%s\n' '3' '7' '1990' 'First day at the mill' 'y' ''
  printf '2'; printf '%s\n' '5' '1' '' 'Market day' 'y' ''
  printf '2'; printf '%s\n' '7' '4' '' $'Summer f\x88te' 'y' ''
  printf '3'; printf '%s\n' '2' 'y' ''
}
keys >"$scratch/keys"
mkdir "$scratch/run"
# setsid: no controlling terminal, so the screen is drawn nowhere, not over the terminal
# of whoever runs the tests.
status=0
(cd "$scratch/run" && setsid -w "$kalendro" <"$scratch/keys" >"$scratch/stdout" 2>&1) ||
  status=$?
[[ $status -eq 0 ]] || fail "kalendro exited with $status: $(cat "$scratch/stdout")"
[[ ! -s "$scratch/stdout" ]] || fail "kalendro reported: $(cat -v "$scratch/stdout")"
[[ -f "$scratch/run/reminder.dat" ]] || fail "no reminder.dat written"

od -An -v -tx1 "$scratch/run/reminder.dat" | tr -s ' ' '\n' | grep -v '^$' >"$scratch/actual.hex"
diff "$scratch/expected.hex" "$scratch/actual.hex" >"$scratch/diff" ||
  { cat "$scratch/diff" >&2; fail "reminder.dat differs from the example in $doc"; }
echo "file-format example OK ($(wc -l <"$scratch/actual.hex") bytes)"
