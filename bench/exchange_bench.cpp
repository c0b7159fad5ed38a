// The whole import and export commands, as run_command runs them for the program, on real
// files in a temporary directory: import of 10,000 vCards into a file of 10,000 events (one
// locked replacement of the file, synced), and export of 100,000 events to /dev/null and
// into a file replaced whole. Beside them, one plain read() of the same input files, so the
// figures read as multiples of that.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/interchange_inputs.h"
#include "commands/arguments.h"
#include "commands/command_line.h"
#include "console/fake_console.h"
#include "interchange/merge.h"
#include "testing/workspace.h"

namespace {

using bench_inputs::vcards;

std::string event_file(int events) {
  const std::vector<std::uint8_t> bytes = bench_inputs::event_file(events);
  return std::string(bytes.begin(), bytes.end());
}

// The total is returned so that the caller can hand it to DoNotOptimize. A file that fails to open
// counts as 0 bytes, because read() on descriptor -1 fails at once.
std::size_t read_whole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(std::size_t{1} << 20);
  std::size_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

// Builds the argv a real process would get: {"export"} becomes "kalendro", "export" and a closing
// null pointer, with an argc of 2. The pointers lead into the strings of args, so args must not
// change once they are taken. Parsing and the opening of /dev/null happen on each call and are
// part of the measured time.
int run(test_support::Workspace& ws, std::vector<std::string> args) {
  args.insert(args.begin(), "kalendro");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const commands::Invocation invocation =
      commands::parse_arguments(static_cast<int>(args.size()), argv.data());
  console::FixedClock clock;
  const int null = ::open("/dev/null", O_WRONLY);
  commands::Environment env{ws.fs, clock, -1, null, null, false, {}, nullptr};
  const int status = commands::run_command(invocation, env);
  ::close(null);
  return status;
}

// The members are initialised in the order declared, and contacts needs the directory of ws, so ws
// must stay first. The event bytes are kept so that a benchmark can put the file back.
struct ImportFiles {
  test_support::Workspace ws;
  std::string events = event_file(10'000);
  std::string contacts = ws.dir.file("contacts.vcf");
  ImportFiles() {
    test_support::write_file(ws.event_path(), events);
    test_support::write_file(contacts, vcards(10'000));
  }
};

void BM_ImportCommand(benchmark::State& state) {
  ImportFiles f;
  for (auto _ : state) {
    state.PauseTiming();
    // An import changes the event file. Without this reset each iteration would start from the
    // result of the one before, and the file would no longer hold the 10,000 events the figure is
    // meant for.
    test_support::write_file(f.ws.event_path(), f.events);
    state.ResumeTiming();
    if (run(f.ws, {"import", f.contacts}) != 0) state.SkipWithError("import failed");
  }
}
// Wall-clock time is reported because CPU time would leave out the waiting for the disk.
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The event file is not put back between iterations, which relies on a dry run leaving it as it
// was.
void BM_ImportDryRun(benchmark::State& state) {
  ImportFiles f;
  for (auto _ : state) {
    if (run(f.ws, {"import", "--dry-run", f.contacts}) != 0) state.SkipWithError("failed");
  }
}
BENCHMARK(BM_ImportDryRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lower bound for an import: both of its inputs, the contacts and the event file, are read
// once.
void BM_ReadImportInputOnce(benchmark::State& state) {
  ImportFiles f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_whole(f.contacts) + read_whole(f.ws.event_path()));
  }
}
BENCHMARK(BM_ReadImportInputOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

struct ExportFiles {
  test_support::Workspace ws;
  ExportFiles() { test_support::write_file(ws.event_path(), event_file(100'000)); }
};

// run takes its arguments by value and inserts the program name into its own copy, so the same
// args serve every iteration.
void export_command(benchmark::State& state, std::vector<std::string> args) {
  ExportFiles f;
  for (auto _ : state) {
    if (run(f.ws, args) != 0) state.SkipWithError("export failed");
  }
}

void BM_ExportIcsCommand(benchmark::State& state) { export_command(state, {"export"}); }
BENCHMARK(BM_ExportIcsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing removes dates.ics between iterations, so the later ones export over the file the first
// one left.
void BM_ExportIcsIntoFile(benchmark::State& state) {
  export_command(state, {"export", "--output", "dates.ics"});
}
BENCHMARK(BM_ExportIcsIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCsvCommand(benchmark::State& state) {
  export_command(state, {"export", "--format", "csv"});
}
BENCHMARK(BM_ExportCsvCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportJsonCommand(benchmark::State& state) {
  export_command(state, {"export", "--format", "json"});
}
BENCHMARK(BM_ExportJsonCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadExportInputOnce(benchmark::State& state) {
  ExportFiles f;
  for (auto _ : state) benchmark::DoNotOptimize(read_whole(f.ws.event_path()));
}
BENCHMARK(BM_ReadExportInputOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
