#!/usr/bin/env bash
# The Debian package passes lintian without a single error, warning or info tag; its
# copyright file carries the licence of LICENSE word for word, and its changelog's latest
# entry is the package's version.
# Usage: lintian_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1
version=$2
source_dir=$3
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v lintian >/dev/null || fail "lintian is not installed (bash scripts/deps.sh installs it)"
build_deb "$build"

# Root gets a notice on stderr that is not about the package.
status=0
lintian --display-info --fail-on error,warning,info "$deb" >"$scratch/lintian.out" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.out" >"$scratch/tags" || true
[[ $status -eq 0 && ! -s "$scratch/tags" ]] ||
  { cat "$scratch/tags" >&2; fail "lintian exited with $status"; }

dpkg-deb -x "$deb" "$scratch/root"
doc="$scratch/root/usr/share/doc/kalendro"

# The licence paragraph of the copyright file, unfolded, against LICENSE from its
# permission notice on.
awk '/^License:/ { body = 1; next }
     body && /^ / { line = substr($0, 2); print (line == "." ? "" : line); next }
     { body = 0 }' "$doc/copyright" >"$scratch/licence.deb"
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" >"$scratch/licence.src"
[[ -s "$scratch/licence.src" ]] || fail "LICENSE has no permission notice"
diff "$scratch/licence.src" "$scratch/licence.deb" >"$scratch/licence.diff" ||
  { cat "$scratch/licence.diff" >&2; fail "the copyright file's licence differs from LICENSE"; }
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$doc/copyright" ||
  fail "the copyright file does not name '$holder' as LICENSE does"

gzip -dc "$doc/changelog.gz" >"$scratch/changelog"
latest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[[ $latest == "$version" ]] || fail "the changelog's latest version is $latest, not $version"
echo "lintian clean: $(basename "$deb")"
