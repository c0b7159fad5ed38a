#!/usr/bin/env bash
# The manual page renders without a single warning, as roff and as man shows it at 80
# columns, keeps the sections a reader looks for, and gives every command and option that
# the program's help names its synopsis line and its entry under COMMANDS.
# Usage: man_test.sh MAN_PAGE KALENDRO
set -euo pipefail
page=$1
kalendro=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

groff -man -ww -z "$page" 2>"$scratch/groff.err" || fail "groff exited with $?"
[[ ! -s "$scratch/groff.err" ]] || { cat "$scratch/groff.err" >&2; fail "groff warnings"; }

if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/page.txt" 2>"$scratch/man.err" ||
    fail "man exited with $?"
  [[ ! -s "$scratch/man.err" ]] || { cat "$scratch/man.err" >&2; fail "man warnings"; }
  # A line wider than the terminal means roff could not break it.
  width=$(LC_ALL=C.UTF-8 wc -L <"$scratch/page.txt")
  ((width <= 80)) || fail "a rendered line is $width columns wide"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EDITING KEYS" FILES ENVIRONMENT "EXIT STATUS" \
               DIAGNOSTICS NOTES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "section $section missing"
done
# The commands as the help lists them ("  export [--format ...]"), then each one's options.
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\).*/\1/p' <("$kalendro" --help) | grep -vx help)
[[ -n "$commands" ]] || fail "no commands found in the program's help"
section=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' "$page")
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page")
for command in $commands; do
  grep -A1 -x '\.TP' <<<"$section" | grep -qE "^\.(B|BR|BI) \"?$command[\" ]|^\\\\fB$command\\\\f" ||
    fail "COMMANDS has no entry for $command"
  grep -qx "\.B $command" <<<"$synopsis" || fail "SYNOPSIS has no line for $command"
  for option in $("$kalendro" help "$command" | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    [[ $option == --help ]] && continue
    roff=${option//-/\\-}
    grep -qF -- "$roff" <<<"$section" || fail "COMMANDS does not describe $command $option"
  done
done
echo "manual page OK"
