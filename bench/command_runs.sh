# Shared by the benchmarks that run the kalendro binary on generated event files; sourced.
# Sets $kalendro to the binary named by $1 (else the newest build's) and $work to a scratch
# folder removed on exit, builds $work/make_events N [out-of-order] (N events spread over
# the year, years on every other one, in month/day order as Kalendro keeps a file; with
# out-of-order, each month's days run 1 to 28 over and over, as no Kalendro leaves them)
# and $work/interleaved, and defines settle and measure.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kalendro=${1:-$(ls -t "$here"/build*/screens/kalendro 2>/dev/null | head -n1)}
[[ -x "$kalendro" ]] || { echo "no kalendro binary; build it or name it" >&2; exit 1; }
kalendro=$(cd "$(dirname "$kalendro")" && pwd)/$(basename "$kalendro")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/make_events.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>
#include <cstring>
int main(int argc, char** argv) {
  const long n = std::atol(argv[1]);
  const bool out_of_order = argc > 2 && std::strcmp(argv[2], "out-of-order") == 0;
  unsigned char record[56] = {};
  std::fwrite(record, 1, 56, stdout);
  for (long i = 0; i < n; ++i) {
    const long in_month = i * 12 % n;  // how far into its month, of n
    const int month = 1 + static_cast<int>(i * 12 / n);
    const int day = 1 + static_cast<int>(out_of_order ? i % 28 : in_month * 28 / n);
    const int year = i % 2 ? 1900 + static_cast<int>(i % 120) : 0;
    record[0] = month, record[1] = 0, record[2] = day, record[3] = 0;
    record[4] = year & 0xFF, record[5] = year >> 8;
    std::memset(record + 6, ' ', 50);
    std::snprintf(reinterpret_cast<char*>(record + 6), 50, "Event number %ld", i);
    record[6 + std::strlen(reinterpret_cast<char*>(record + 6))] = ' ';
    std::fwrite(record, 1, 56, stdout);
  }
  std::memset(record, 0, 56);
  std::fwrite(record, 1, 56, stdout);
}
CPP
g++ -O2 -o "$work/make_events" "$work/make_events.cpp"

# interleaved R -- COMMAND ARGS... [-- COMMAND ARGS...]...: runs the commands one after
# another R times over, output to /dev/null, and prints the fastest wall time of each in
# microseconds, one a line; paired runs see the same load on a shared machine.
cat >"$work/interleaved.cpp" <<'CPP'
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
int main(int argc, char** argv) {
  const int runs = std::atoi(argv[1]);
  std::vector<std::vector<char*>> commands;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else if (!commands.empty()) {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& c : commands) c.push_back(nullptr);
  std::vector<double> best(commands.size(), 1e18);
  for (int r = 0; r < runs; ++r) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      timespec start, end;
      clock_gettime(CLOCK_MONOTONIC, &start);
      const pid_t child = fork();
      if (child == 0) {
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        execvp(commands[k][0], commands[k].data());
        _exit(127);
      }
      int status = 0;
      waitpid(child, &status, 0);
      clock_gettime(CLOCK_MONOTONIC, &end);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", commands[k][0]);
        return 1;
      }
      const double us = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
      if (us < best[k]) best[k] = us;
    }
  }
  for (const double us : best) std::printf("%.0f\n", us);
}
CPP
g++ -O2 -o "$work/interleaved" "$work/interleaved.cpp"

# Puts FILE in the page cache as a file read back, not as one just written, whose pages
# read about twice as slowly: written out, dropped from the cache and read again.
settle() {
  sync "$1"
  dd if="$1" iflag=nocache count=0 status=none
  cat "$1" >/dev/null
}

# Best wall time of 5 runs in milliseconds, and the peak resident set in KiB, of "$@".
measure() {
  local best="" kib=0
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    [[ -z $best || $us -lt $best ]] && best=$us
  done
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
  kib=$(<"$work/time")
  printf '%6d.%d ms %6s KiB' $((best / 1000)) $((best % 1000 / 100)) "$kib"
}
