# Shared by the packaging test scripts: a scratch directory removed on exit, and failing
# with a message.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalendro-pkg.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
