# Shared by the benchmarks that run the kalendro binary on generated event files; sourced.
# Sets $kalendro to the binary named by $1 (else the newest build's) and $work to a scratch
# folder removed on exit, builds $work/make_events N (N events spread over the year, years
# on every other one) and defines measure.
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
  unsigned char record[56] = {};
  std::fwrite(record, 1, 56, stdout);
  for (long i = 0; i < n; ++i) {
    const int month = 1 + static_cast<int>(i * 12 / n), day = 1 + static_cast<int>(i % 28);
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
