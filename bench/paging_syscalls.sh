#!/usr/bin/env bash
# The system calls the full screen makes for each page turn of the list, counted by strace
# while Kalendro runs in an 80x25 pseudo-terminal: from each Enter read to the next, the
# polls, the reads (and how many of them failed), the writes.
# Usage: bench/paging_syscalls.sh [path/to/kalendro] [pages]   (needs strace and python3)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kalendro=${1:-$(ls -t "$here"/build*/screens/kalendro 2>/dev/null | head -n1)}
pages=${2:-10}
[[ -x "$kalendro" ]] || { echo "no kalendro binary; build first or name it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < 19 * pages; i++)); do
  printf '%02d/%02d %s\n' $((1 + i * 12 / (19 * pages))) 1 "a paged event"
done | while read -r date description; do
  "$kalendro" -C "$work" add "$date" "$description" >/dev/null 2>>"$work/add.log" ||
    { cat "$work/add.log" >&2; exit 1; }
done
python3 - "$kalendro" "$work" "$pages" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time
kalendro, work, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
pid, fd = pty.fork()
if pid == 0:
    os.environ['TERM'] = 'xterm-256color'
    os.execvp('strace', ['strace', '-o', work + '/trace', '-e', 'trace=read,write,poll,ppoll,select,pselect6',
                         kalendro, '-C', work])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
def drain(seconds):
    end = time.time() + seconds
    while time.time() < end:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                return
drain(1.5)
os.write(fd, b'1')
drain(0.5)
for _ in range(pages):
    os.write(fd, b'\r')
    drain(0.3)
os.write(fd, b'4')
drain(0.3)
os.write(fd, b'4')
os.waitpid(pid, 0)
PY
# The calls between the first and the last Enter read, per page turn between them.
awk -v turns=$((pages - 1)) '
  /^read\(0, "\\r"/ { enters++ }
  enters >= 1 && enters < turns + 1 {
    if (/^poll|^ppoll|^select|^pselect6/) polls++
    else if (/^read\(/) { reads++; if (/= -1 /) failed++ }
    else if (/^write\(/) writes++
  }
  END { printf "per page turn: %.1f polls, %.1f reads (%.1f failed), %.1f writes\n",
               polls / turns, reads / turns, failed / turns, writes / turns }' "$work/trace"
