#!/usr/bin/env bash
# Instructions executed from start to the first menu frame to exit, counted by callgrind,
# for kalendro and, for comparison, a trivial ncurses program that draws one screen and
# waits for a key. Each runs in a detached 80x25 tmux window; once its screen is up, "4" is
# typed. Usage: bench/startup_instructions.sh [path/to/kalendro]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kalendro=${1:-$(ls -t "$here"/build*/screens/kalendro 2>/dev/null | head -n1)}
[[ -x "$kalendro" ]] || { echo "no kalendro binary; build it or name it" >&2; exit 1; }
kalendro=$(cd "$(dirname "$kalendro")" && pwd)/$(basename "$kalendro")

work=$(mktemp -d)
socket="kalendro-startup-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

cat >"$work/curses_menu.cpp" <<'EOF'
#include <ncurses.h>
int main() {
  initscr();
  cbreak();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  bkgd(COLOR_PAIR(1) | A_BOLD);
  mvaddstr(0, 28, "Almanacatorium v1.3");
  mvaddstr(13, 28, "1. List events");
  mvaddstr(22, 24, "Type the number of your choice");
  refresh();
  getch();
  endwin();
  return 0;
}
EOF
g++ -O2 -o "$work/curses_menu" "$work/curses_menu.cpp" -lncursesw

# Runs "$2" under callgrind in tmux until its screen shows "$3", types 4, waits for the end
# and prints the instruction count.
count() {
  local name=$1 program=$2 ready=$3
  local out="$work/$name.callgrind" log="$work/$name.log"
  mkdir -p "$work/$name"
  tmux -L "$socket" new-session -d -x 80 -y 25 -s "$name" -c "$work/$name" \
    "env TERM=xterm-256color LANG=C.UTF-8 valgrind --tool=callgrind --log-file=$log \
     --callgrind-out-file=$out $program; sleep 0.2"
  for _ in $(seq 1 300); do
    tmux -L "$socket" capture-pane -p -t "$name" 2>/dev/null | grep -q "$ready" && break
    sleep 0.1
  done
  tmux -L "$socket" send-keys -t "$name" 4
  for _ in $(seq 1 300); do
    [[ -s "$out" ]] && grep -q '^totals:' "$out" && break
    sleep 0.1
  done
  local total
  total=$(awk '/^totals:/ {print $2}' "$out")
  printf '%-12s %15s instructions\n' "$name" "$total"
}

echo "start -> first frame -> '4' -> exit, instructions (valgrind --tool=callgrind):"
count kalendro "$kalendro" "Type the number of your choice"
count ncurses "$work/curses_menu" "Type the number of your choice"
