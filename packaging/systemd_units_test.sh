#!/usr/bin/env bash
# The notification service and timer, installed under a prefix of their own so that the
# service names a binary that exists, pass `systemd-analyze verify` as user units without
# a word of complaint, and say what the README promises of them.
# Usage: systemd_units_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
units="$prefix/lib/systemd/user"
service="$units/kalendro-notify.service"
timer="$units/kalendro-notify.timer"

# The user manager that --user verifies against wants a runtime folder; there is none
# without a login session.
mkdir -m 700 "$scratch/runtime"
status=0
XDG_RUNTIME_DIR="$scratch/runtime" SYSTEMD_LOG_COLOR=0 \
  systemd-analyze verify --user --man=no "$service" "$timer" >"$scratch/verify.log" 2>&1 ||
  status=$?
# Unknown keys and bad values are only warnings to it: any output is a failure here.
[[ $status -eq 0 && ! -s "$scratch/verify.log" ]] ||
  fail "systemd-analyze verify (exit $status):"$'\n'"$(cat "$scratch/verify.log")"

has() { grep -qxF -- "$2" "$1" || fail "$(basename "$1") has no line '$2'"; }
has "$service" "Type=oneshot"
has "$service" "WorkingDirectory=%h"
has "$service" "ExecStart=$prefix/bin/kalendro notify"
has "$timer" "Persistent=true"
grep -qx 'OnStartupSec=[0-9]\+min' "$timer" || fail "the timer does not run shortly after login"
calendar=$(sed -n 's/^OnCalendar=//p' "$timer")
next=$(systemd-analyze calendar "$calendar" | sed -n 's/^ *Next elapse: //p')
[[ "$next" == *" 08:00:00 "* ]] || fail "OnCalendar=$calendar is not daily at 08:00: $next"
has "$timer" "WantedBy=timers.target"

sync_service="$units/kalendro-sync.service"
sync_timer="$units/kalendro-sync.timer"
XDG_RUNTIME_DIR="$scratch/runtime" SYSTEMD_LOG_COLOR=0 \
  systemd-analyze verify --user --man=no "$sync_service" "$sync_timer" >"$scratch/verify.log" 2>&1 ||
  fail "systemd-analyze verify of the sync units:"$'\n'"$(cat "$scratch/verify.log")"
[[ ! -s "$scratch/verify.log" ]] || fail "the sync units: $(cat "$scratch/verify.log")"
# The recipe: what the server has, then Kalendro's sync, then what Kalendro changed goes back.
pairs='/usr/bin/vdirsyncer sync $KALENDRO_SYNC_PAIRS'
[[ "$(sed -n 's/^ExecStart=//p' "$sync_service")" == \
   "$pairs"$'\n'"$prefix/bin/kalendro sync \${KALENDRO_SYNC_FOLDER} \$KALENDRO_SYNC_OPTIONS"$'\n'"$pairs" ]] ||
  fail "the sync service does not run the recipe: $(grep ^ExecStart "$sync_service")"
has "$sync_timer" "OnUnitActiveSec=15min"
has "$sync_timer" "WantedBy=timers.target"
echo "systemd units OK"
