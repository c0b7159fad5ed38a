#!/usr/bin/env bash
# The README's crontab line mails the day's dates and nothing on a day without any: after a
# real install into a scratch user's ~/.local, its command part (what cron hands to sh) runs
# under /bin/sh with nothing but what cron gives a job (HOME, and PATH=/usr/bin:/bin), once
# on a day with an event and once on a day without.
# Usage: readme_cron_test.sh BUILD_DIR README
set -euo pipefail
build=$1
readme=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

line=$(awk '/^<!-- crontab: upcoming -->$/ { getline; sub(/^    /, ""); print; exit }' "$readme")
[[ -n "$line" ]] || fail "the README has no line after <!-- crontab: upcoming -->"
read -r -a fields <<<"$line"
[[ ${#fields[@]} -gt 5 ]] || fail "'$line' is not five time fields and a command"
[[ "$line" != *%* ]] || fail "'$line' holds a %, which cron turns into a line end"
command=$(sed -E 's/^([^ ]+ +){5}//' <<<"$line")

mkdir -p "$scratch/home/dates"
cmake --install "$build" --prefix "$scratch/home/.local" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
kalendro="$scratch/home/.local/bin/kalendro"
run() {  # the cron job's output, with the environment cron gives a job
  (cd "$scratch/home" && env -i HOME="$scratch/home" PATH=/usr/bin:/bin SHELL=/bin/sh \
     LOGNAME=user setsid -w /bin/sh -c "$command" </dev/null 2>&1)
}
day_in() { date -d "+$1 days" +%m/%d; }

"$kalendro" -C "$scratch/home/dates" add "$(day_in 100)" "Far off" >/dev/null
out=$(run) || fail "'$command' failed on a day without events: $out"
[[ -z "$out" ]] || fail "'$command' printed on a day without events, so cron would mail: $out"

"$kalendro" -C "$scratch/home/dates" add "$(day_in 0)" "Due today" >/dev/null
out=$(run) || fail "'$command' failed on a day with an event: $out"
[[ "$out" == *"today        Due today" ]] || fail "'$command' printed '$out', not today's event"
echo "README crontab line OK: $command"
