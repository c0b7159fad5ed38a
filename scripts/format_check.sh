#!/usr/bin/env bash
# Checks that the project's own C and C++ files are laid out as .clang-format says, naming
# each one that is not; exits non-zero if any is not. The files are git's when the tree is a
# checkout, else those under the project's folders (never the build trees).
# Usage: format_check.sh [CLANG_FORMAT]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
clang_format=${1:-clang-format}
cd "$here"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp' | LC_ALL=C sort)
else
  mapfile -t files < <(find . -path './build*' -prune -o -path './out' -prune -o \
    -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' |
    LC_ALL=C sort)
fi
((${#files[@]} > 0)) || { echo "no files to check" >&2; exit 1; }
# One run over every file; each place it would change is named "FILE:LINE:COLUMN: error: ...".
status=0
report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error: .*/\1/p' <<<"$report" | uniq)
if ((status != 0 && ${#unformatted[@]} == 0)); then
  printf '%s\n' "$report" >&2
  exit 1
fi
if ((${#unformatted[@]} > 0)); then
  printf 'not as .clang-format lays it out (clang-format -i FILE): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files as .clang-format lays them out"
