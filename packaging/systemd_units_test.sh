#!/usr/bin/env bash
# The user units land where `systemd --user` reads them for each kind of prefix: the
# package's /usr, /usr/local, and a user's own ~/.local (of a scratch home); each service
# runs the installed program by its absolute path, every unit passes `systemd-analyze
# verify` as a user unit without a word of complaint, and the notification timer and the
# sync service say what the README promises of them.
# Usage: systemd_units_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

home="$scratch/home"
mkdir -p "$home"
# The folders a user manager of this scratch home would read, as systemd itself lists them.
read_by_systemd=$(env -i HOME="$home" PATH=/usr/bin:/bin systemd-analyze --user unit-paths)

# The user manager that --user verifies against wants a runtime folder; there is none
# without a login session.
mkdir -m 700 "$scratch/runtime"
verify() {
  local status=0
  XDG_RUNTIME_DIR="$scratch/runtime" HOME="$home" SYSTEMD_LOG_COLOR=0 \
    systemd-analyze verify --user --man=no "$@" >"$scratch/verify.log" 2>&1 || status=$?
  # Unknown keys and bad values are only warnings to it: any output is a failure here.
  [[ $status -eq 0 && ! -s "$scratch/verify.log" ]] ||
    fail "systemd-analyze verify (exit $status):"$'\n'"$(cat "$scratch/verify.log")"
}
has() { grep -qxF -- "$2" "$1" || fail "$1 has no line '$2'"; }

# prefix, DESTDIR ("" to install for real)
for install in "/usr $scratch/stage-usr" "/usr/local $scratch/stage-local" "$home/.local "; do
  read -r prefix stage <<<"$install"
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install --prefix $prefix failed"; }
  found=""
  while IFS= read -r folder; do
    [[ -f "$stage$folder/kalendro-notify.service" ]] && found=$folder
  done <<<"$read_by_systemd"
  [[ -n $found ]] ||
    fail "installed with --prefix $prefix, the units are in none of the folders systemd reads:"$'\n'"$(cd "$stage$prefix" && find . -name '*.service')"
  units=("$stage$found"/kalendro-*)
  # systemd's own PATH holds no ~/.local/bin: every program by its absolute path, Kalendro
  # the installed one.
  for unit in "${units[@]}"; do
    [[ $unit == *.service ]] || continue
    while read -r program _; do
      [[ $program == /* ]] || fail "$unit runs '$program', not an absolute path"
      [[ ${program##*/} != kalendro || $program == "$prefix/bin/kalendro" ]] ||
        fail "$unit runs $program, not the installed $prefix/bin/kalendro"
    done < <(sed -n 's/^ExecStart=[-@:+!]*//p' "$unit")
  done
  has "$stage$found/kalendro-notify.service" "ExecStart=$prefix/bin/kalendro notify"
  # The programs it names must exist for verify: only the real install has them.
  [[ -z $stage ]] && verify "${units[@]}"
done

service="$home/.local/share/systemd/user/kalendro-notify.service"
timer="$home/.local/share/systemd/user/kalendro-notify.timer"
has "$service" "Type=oneshot"
has "$service" "WorkingDirectory=%h"
has "$timer" "Persistent=true"
grep -qx 'OnStartupSec=[0-9]\+min' "$timer" || fail "the timer does not run shortly after login"
calendar=$(sed -n 's/^OnCalendar=//p' "$timer")
next=$(systemd-analyze calendar "$calendar" | sed -n 's/^ *Next elapse: //p')
[[ "$next" == *" 08:00:00 "* ]] || fail "OnCalendar=$calendar is not daily at 08:00: $next"
has "$timer" "WantedBy=timers.target"

# The sync units were verified with the others above.
sync_service="$home/.local/share/systemd/user/kalendro-sync.service"
sync_timer="$home/.local/share/systemd/user/kalendro-sync.timer"
prefix="$home/.local"
# The recipe: what the server has, then Kalendro's sync, then what Kalendro changed goes back.
pairs='/usr/bin/vdirsyncer sync $KALENDRO_SYNC_PAIRS'
[[ "$(sed -n 's/^ExecStart=//p' "$sync_service")" == \
   "$pairs"$'\n'"$prefix/bin/kalendro sync \${KALENDRO_SYNC_FOLDER} \$KALENDRO_SYNC_OPTIONS"$'\n'"$pairs" ]] ||
  fail "the sync service does not run the recipe: $(grep ^ExecStart "$sync_service")"
has "$sync_timer" "OnUnitActiveSec=15min"
has "$sync_timer" "WantedBy=timers.target"
echo "systemd units OK"
