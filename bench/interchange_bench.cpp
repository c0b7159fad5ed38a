// Import of 10,000 vCards into a file of 10,000 events, and export of 100,000 events, each
// beside one plain pass over the same input (counting its lines, decoding its records), so
// the figures read as multiples of that. All in memory: the file replacement around an
// import is the atomic-change code's and is measured there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "bench/interchange_inputs.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange/merge.h"
#include "testing/records.h"

namespace {

using bench_inputs::event_file;
using bench_inputs::vcards;

// Parsing and merging are both timed. The merge gets the same unchanged 10,000 events on each
// pass, so results do not pile up; BM_MergeOnly gives the merge's share of this figure.
void BM_ImportVcards(benchmark::State& state) {
  const std::string input = vcards(10'000);
  const std::vector<std::uint8_t> file = event_file(10'000);
  for (auto _ : state) {
    const auto outcome = interchange::parse_import("contacts.vcf", input);
    // If the parse gave some other outcome, std::get throws, so a failed import stops the run
    // instead of timing an empty merge.
    const auto& result = std::get<interchange::ImportResult>(outcome);
    benchmark::DoNotOptimize(interchange::merge_sorted(file, result.events));
  }
  // Only the vCard text counts as processed bytes, not the event file merged into.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ImportVcards)->Unit(benchmark::kMillisecond);

void BM_MergeOnly(benchmark::State& state) {
  const auto outcome = interchange::parse_import("contacts.vcf", vcards(10'000));
  // A reference into outcome, which therefore has to live as long as the loop.
  const auto& events = std::get<interchange::ImportResult>(outcome).events;
  const std::vector<std::uint8_t> file = event_file(10'000);
  for (auto _ : state) benchmark::DoNotOptimize(interchange::merge_sorted(file, events));
}
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMillisecond);

void BM_ReadVcardsOnce(benchmark::State& state) {
  const std::string input = vcards(10'000);
  const std::vector<std::uint8_t> file = event_file(10'000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::count(input.begin(), input.end(), '\n'));
    // The copy stands for the new file image a merge has to fill.
    benchmark::DoNotOptimize(std::vector<std::uint8_t>(file));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ReadVcardsOnce)->Unit(benchmark::kMillisecond);

// Decoding the records is inside the timed loop, so each export figure includes it;
// BM_ReadEventsOnce shows that part alone.
template <typename Export>
void export_bench(benchmark::State& state, Export run) {
  // event_file multiplies each index by 7919 as an int: 99,999 * 7919 = 791,892,081 fits, but an
  // index above 271,181 would overflow.
  const std::vector<std::uint8_t> file = event_file(100'000);
  for (auto _ : state) {
    // A new stream each pass keeps the output from growing across iterations.
    std::ostringstream out;
    run(test_support::events_in(file), out);
    // str() copies the whole output, and that copy is timed too.
    benchmark::DoNotOptimize(out.str().size());
  }
}

void BM_ExportIcs(benchmark::State& state) {
  export_bench(state, [](const auto& records, std::ostream& out) {
    interchange::export_ics(records, 1'700'000'000, out);
  });
}
BENCHMARK(BM_ExportIcs)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
  export_bench(state, [](const auto& r, std::ostream& out) { interchange::export_csv(r, out); });
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_ExportJson(benchmark::State& state) {
  export_bench(state, [](const auto& r, std::ostream& out) { interchange::export_json(r, out); });
}
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond);

void BM_ReadEventsOnce(benchmark::State& state) {
  // Writing just the count leaves decoding as nearly all the work.
  export_bench(state, [](const auto& records, std::ostream& out) { out << records.size(); });
}
BENCHMARK(BM_ReadEventsOnce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
