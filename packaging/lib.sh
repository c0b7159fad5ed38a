# Shared by the packaging test scripts: a scratch directory removed on exit, and failing
# with a message.
# The program must work in the scratch directory, not in the data folder of whoever runs them.
unset KALENDRO_DIR
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalendro-pkg.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Builds the Debian package of the build tree $1 in the scratch directory and sets $deb to it.
build_deb() {
  (cd "$1" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local debs=("$scratch"/out/*.deb)
  [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb, got: ${debs[*]}"
  deb=${debs[0]}
}
