#!/usr/bin/env bash
# kalendro setup in scratch homes, never the real one: --check on a fresh home names each
# missing piece, changes nothing and exits 1; --yes mends them all (the data folder for its
# owner alone, environment.d, the units where systemd-analyze says systemd --user reads
# them, the crontab line, which then runs under cron's environment) and a second --check
# passes; nothing setup did not write is changed; with a user manager the timer is enabled;
# and an install into ~/.local leaves setup nothing to write. Here no user manager runs (as
# in CI): setup must say so. crontab and systemctl are stand-ins on PATH that keep their
# table and calls in the scratch home.
# Usage: setup_test.sh KALENDRO BUILD_DIR
set -euo pipefail
kalendro=$(realpath "$1")
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mkdir -p "$scratch/bin"
cat >"$scratch/bin/crontab" <<'SH'
#!/bin/sh
case "$1" in
  -l) [ -e "$HOME/crontab-unreadable" ] && { echo "crontab: cannot read it" >&2; exit 1; }
      [ -f "$HOME/crontab" ] || { echo "no crontab for you" >&2; exit 1; }
      cat "$HOME/crontab" ;;
  -) cat >"$HOME/crontab" ;;
  *) exit 2 ;;
esac
SH
cat >"$scratch/bin/systemctl" <<'SH'
#!/bin/sh
echo "$*" >>"$HOME/systemctl-calls"
[ "$2" = is-enabled ] && { echo disabled; exit 1; }
exit 0
SH
chmod +x "$scratch/bin/crontab" "$scratch/bin/systemctl"

n=0
fresh_home() {
  n=$((n + 1))
  home="$scratch/home$n"
  mkdir "$home"
}
# setup as a user without a desktop session: a home of its own and cron's PATH.
setup() {
  env -i HOME="$home" PATH="$scratch/bin:/usr/bin:/bin" ${runtime:+XDG_RUNTIME_DIR="$runtime"} \
    "$kalendro" ${directory:+-C "$directory"} setup "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
}
expect() {  # STATUS ARGUMENTS...: the status of setup ARGUMENTS
  local want=$1 status=0
  shift
  setup "$@" || status=$?
  [[ $status -eq $want ]] ||
    fail "setup $* exited $status, not $want:"$'\n'"$(cat "$scratch/out" "$scratch/err")"
}
said() { grep -qF -- "$1" "$scratch/out" || fail "setup $2 did not say '$1':"$'\n'"$(cat "$scratch/out")"; }
tree() { (cd "$home" && find . -printf '%p %m\n' | LC_ALL=C sort); }
runtime=""
directory=""

# A fresh home: every piece missing, each said, nothing made.
fresh_home
expect 1 --check
for missing in "the events' folder: $home/dates is missing" \
  "KALENDRO_DIR for the timer: $home/.config/environment.d/kalendro.conf is missing" \
  "notification units: none where systemd --user reads them" \
  "daily timer: no systemd user manager runs here" \
  "desktop notifications: no session bus" \
  "crontab line: none runs kalendro upcoming"; do
  said "$missing" --check
done
[[ $(tree) == ". 755" ]] || fail "setup --check changed the home:"$'\n'"$(tree)"
[[ ! -s "$scratch/err" ]] || fail "setup --check complained: $(cat "$scratch/err")"
# Not asked on a terminal, it changes nothing without --yes.
expect 2
[[ $(tree) == ". 755" ]] || fail "setup without --yes changed the home:"$'\n'"$(tree)"

# --yes mends it all, and a second --check finds nothing to mend.
expect 0 --yes
expect 0 --check
said "the events' folder: $home/dates" --check
said "daily timer: no systemd user manager runs here" --check
said "crontab line: it runs kalendro upcoming" --check
[[ $(stat -c %a "$home/dates") == 700 ]] || fail "the data folder is not for its owner alone"
grep -qx "KALENDRO_DIR=$home/dates" "$home/.config/environment.d/kalendro.conf" ||
  fail "environment.d does not name the data folder"
units=$(sed -n 's/^notification units: //p' "$scratch/out")
env -i HOME="$home" PATH=/usr/bin:/bin systemd-analyze --user unit-paths | grep -qxF "$units" ||
  fail "setup put the units in $units, which systemd --user does not read"
grep -qx "ExecStart=$kalendro notify" "$units/kalendro-notify.service" ||
  fail "the service does not run $kalendro: $(grep ExecStart "$units/kalendro-notify.service")"
# A report that cannot be written is no success, though all is well.
status=0
env -i HOME="$home" PATH="$scratch/bin:/usr/bin:/bin" "$kalendro" setup --check </dev/null \
  >/dev/full 2>"$scratch/err" || status=$?
[[ $status -eq 1 ]] && grep -q "standard output" "$scratch/err" ||
  fail "setup --check into a full output exited $status: $(cat "$scratch/err")"
mkdir -m 700 "$scratch/verify-runtime"
XDG_RUNTIME_DIR="$scratch/verify-runtime" HOME="$home" SYSTEMD_LOG_COLOR=0 \
  systemd-analyze verify --user --man=no "$units"/kalendro-notify.* >"$scratch/verify" 2>&1 &&
  [[ ! -s "$scratch/verify" ]] || fail "the units setup wrote do not verify: $(cat "$scratch/verify")"
# The crontab line does its work under what cron gives a job.
"$kalendro" -C "$home/dates" add "$(date +%m/%d)" "Due today" >/dev/null
line=$(grep upcoming "$home/crontab")
out=$(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin /bin/sh -c "${line#0 8 \* \* \* }" 2>&1) ||
  fail "the crontab line failed: $out"
[[ $out == *"today        Due today" ]] || fail "the crontab line printed '$out'"
before=$(tree; cat "$home/crontab")
expect 0 --yes
[[ $(tree; cat "$home/crontab") == "$before" ]] || fail "a second setup --yes changed the home"

# A folder named with -C that is not there yet is made, with those above it, and is the one
# environment.d and the crontab line name.
fresh_home
directory="$home/my dates/kalendro"
expect 0 --yes
[[ -d $directory && $(stat -c %a "$directory") == 700 ]] || fail "setup did not make $directory"
grep -qxF "KALENDRO_DIR=$directory" "$home/.config/environment.d/kalendro.conf" ||
  fail "environment.d does not name $directory"
grep -qF -- "-C '$directory' upcoming" "$home/crontab" || fail "the crontab line: $(cat "$home/crontab")"
directory=""

# setup's own file names the folder again, and keeps the other settings put in it.
fresh_home
expect 0 --yes
echo "KALENDRO_SYNC_FOLDER=$home/vdir" >>"$home/.config/environment.d/kalendro.conf"
directory="$home/other"
expect 0 --yes
directory=""
[[ $(tail -n 2 "$home/.config/environment.d/kalendro.conf") == "KALENDRO_DIR=$home/other"$'\n'"KALENDRO_SYNC_FOLDER=$home/vdir" ]] ||
  fail "environment.d after a second folder: $(cat "$home/.config/environment.d/kalendro.conf")"

# What the user wrote is left as it is, and said.
fresh_home
mkdir -p "$home/.config/environment.d"
echo "KALENDRO_DIR=$home/elsewhere" >"$home/.config/environment.d/kalendro.conf"
echo "MAILTO=me" >"$home/crontab"
expect 1 --yes
said "kalendro.conf is not setup's: add the line KALENDRO_DIR=$home/dates to it" --yes
[[ $(cat "$home/.config/environment.d/kalendro.conf") == "KALENDRO_DIR=$home/elsewhere" ]] ||
  fail "setup changed the user's own environment.d file"
[[ $(head -1 "$home/crontab") == "MAILTO=me" && $(wc -l <"$home/crontab") == 2 ]] ||
  fail "setup did not keep the user's crontab: $(cat "$home/crontab")"

# A crontab that cannot be read is not written over with the line alone.
fresh_home
echo "MAILTO=me" >"$home/crontab"
: >"$home/crontab-unreadable"
expect 1 --yes
said "crontab line: crontab -l failed: crontab: cannot read it" --yes
[[ $(cat "$home/crontab") == "MAILTO=me" ]] || fail "setup wrote over a crontab it could not read"

# With a user manager the timer is enabled (after the manager reads the new units).
fresh_home
runtime="$home/runtime"
mkdir -m 700 "$runtime" "$runtime/systemd"
: >"$runtime/systemd/private"
expect 0 --yes
said "daily timer: enabled" --yes
[[ $(cat "$home/systemctl-calls") == $'--user is-enabled kalendro-notify.timer\n--user daemon-reload\n--user enable --now kalendro-notify.timer' ]] ||
  fail "systemctl was called as: $(cat "$home/systemctl-calls")"
runtime=""

# Installed into ~/.local, the units are where systemd reads them: setup writes none.
fresh_home
cmake --install "$build" --prefix "$home/.local" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
kalendro="$home/.local/bin/kalendro"
expect 1 --check
said "notification units: $home/.local/share/systemd/user" --check
echo "setup OK"
