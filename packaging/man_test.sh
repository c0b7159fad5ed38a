#!/usr/bin/env bash
# The manual page renders without a single warning, as roff and as man shows it at 80
# columns, and keeps the sections a reader looks for.
# Usage: man_test.sh MAN_PAGE
set -euo pipefail
page=$1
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
echo "manual page OK"
