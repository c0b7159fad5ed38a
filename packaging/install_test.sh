#!/usr/bin/env bash
# The installed tree holds the program and its manual page where a user looks for them,
# and the installed program answers --version with the project's version.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
root="$scratch/stage/usr"

[[ -x "$root/bin/kalendro" ]] || fail "bin/kalendro missing or not executable"
page="$root/share/man/man1/kalendro.1.gz"
[[ -f "$page" ]] || fail "share/man/man1/kalendro.1.gz missing"
gzip -t "$page" || fail "the installed manual page is not valid gzip"
cmp -s <(gzip -dc "$page") "$(dirname "${BASH_SOURCE[0]}")/../man/kalendro.1" ||
  fail "the installed manual page differs from man/kalendro.1"
[[ -f "$root/share/doc/kalendro/file-format.md" ]] || fail "file-format.md not installed"

[[ -f "$root/share/bash-completion/completions/kalendro" ]] || fail "bash completion not installed"
if pkg-config --exists bash-completion 2>/dev/null; then
  looks=$(pkg-config --define-variable=prefix=/usr --variable=completionsdir bash-completion)
  [[ "$looks" == /usr/share/bash-completion/completions ]] ||
    fail "bash-completion looks in $looks, not where the completion is installed"
fi

# Nothing but these: a stray install rule would ship test or build files.
expected=$'bin/kalendro\nlib/kalendro/modules/kalendro-bus.so\nlib/kalendro/modules/kalendro-ical.so\n'
expected+=$'lib/systemd/user/kalendro-notify.service\nlib/systemd/user/kalendro-notify.timer\n'
expected+=$'lib/systemd/user/kalendro-sync.service\nlib/systemd/user/kalendro-sync.timer\n'
expected+=$'share/applications/kalendro.desktop\nshare/bash-completion/completions/kalendro\n'
expected+=$'share/doc/kalendro/changelog.gz\n'
expected+=$'share/doc/kalendro/copyright\nshare/doc/kalendro/file-format.md\n'
expected+=$'share/icons/hicolor/scalable/apps/kalendro.svg\nshare/man/man1/kalendro.1.gz'
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual" == "$expected" ]] || fail "unexpected installed files:"$'\n'"$actual"

grep -qx "ExecStart=/usr/bin/kalendro notify" "$root/lib/systemd/user/kalendro-notify.service" ||
  fail "the installed service does not run /usr/bin/kalendro notify"

out=$("$root/bin/kalendro" --version </dev/null) || fail "--version exited with $?"
[[ "$out" == "kalendro $version" ]] || fail "--version printed '$out', expected 'kalendro $version'"
help=$("$root/bin/kalendro" --help </dev/null) || fail "--help exited with $?"
# The installed program finds its iCalendar module in the installed tree, not the build's.
printf '%s\r\n' BEGIN:VCALENDAR BEGIN:VEVENT 'DTSTART;VALUE=DATE:19900307' RRULE:FREQ=YEARLY \
  SUMMARY:day END:VEVENT END:VCALENDAR >"$scratch/in.ics"
mkdir "$scratch/data"
"$root/bin/kalendro" -C "$scratch/data" import "$scratch/in.ics" >/dev/null 2>"$scratch/err" ||
  fail "the installed program cannot import iCalendar: $(cat "$scratch/err")"
[[ $("$root/bin/kalendro" -C "$scratch/data" export) == *DTSTART* ]] ||
  fail "the installed program cannot export iCalendar"
[[ ! -x "$root/lib/kalendro/modules/kalendro-ical.so" ]] || fail "the module is executable"
[[ "$help" == "Usage: kalendro "* ]] || fail "--help does not start with the usage line"

if command -v man >/dev/null; then
  found=$(MANPATH="$root/share/man" man -w kalendro) || fail "man does not find the page"
  [[ "$found" == "$page" ]] || fail "man found '$found' instead of the installed page"
fi
echo "install tree OK"
