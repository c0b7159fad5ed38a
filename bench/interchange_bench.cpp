// Import of 10,000 vCards into a file of 10,000 events, and export of 100,000 events, each
// beside one plain pass over the same input (counting its lines, decoding its records), so
// the figures read as multiples of that. All in memory: the file replacement around an
// import is the atomic-change code's and is measured there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange/merge.h"

namespace {

using eventfile::EventRecord;

EventRecord event(int i) {
  EventRecord r;
  r.month = static_cast<std::int16_t>(1 + i % 12);
  r.day = static_cast<std::int16_t>(1 + (i / 12) % 28);
  r.year = static_cast<std::int16_t>(i % 3 == 0 ? 0 : 1930 + i % 80);
  r.description = eventfile::description_field("Stored event number " + std::to_string(i));
  return r;
}

std::vector<std::uint8_t> event_file(int events) {
  std::vector<EventRecord> list;
  for (int i = 0; i < events; ++i) list.push_back(event(i * 7919));
  return interchange::merge_sorted({}, list).bytes;
}

std::string vcards(int cards) {
  std::string out;
  for (int i = 0; i < cards; ++i) {
    const int m = 1 + i % 12, d = 1 + (i / 12) % 28;
    char date[16];
    std::snprintf(date, sizeof date, i % 4 == 0 ? "--%02d%02d" : "1970-%02d-%02d", m, d);
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Contact" + std::to_string(i) +
           ";Given;;;\r\nFN:Given Contact" + std::to_string(i) + "\r\nTEL;TYPE=CELL:+1 555 0100 " +
           std::to_string(i) + "\r\nEMAIL;TYPE=INTERNET:c" + std::to_string(i) +
           "@example.org\r\nBDAY:" + date + "\r\nEND:VCARD\r\n";
  }
  return out;
}

void BM_ImportVcards(benchmark::State& state) {
  const std::string input = vcards(10'000);
  const std::vector<std::uint8_t> file = event_file(10'000);
  for (auto _ : state) {
    const auto outcome = interchange::parse_import("contacts.vcf", input);
    const auto& result = std::get<interchange::ImportResult>(outcome);
    benchmark::DoNotOptimize(interchange::merge_sorted(file, result.events));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ImportVcards)->Unit(benchmark::kMillisecond);

void BM_MergeOnly(benchmark::State& state) {
  const auto outcome = interchange::parse_import("contacts.vcf", vcards(10'000));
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
    benchmark::DoNotOptimize(std::vector<std::uint8_t>(file));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ReadVcardsOnce)->Unit(benchmark::kMillisecond);

template <typename Export>
void export_bench(benchmark::State& state, Export run) {
  const std::vector<std::uint8_t> file = event_file(100'000);
  for (auto _ : state) {
    std::ostringstream out;
    run(interchange::events_of(file), out);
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
  export_bench(state, [](const auto& records, std::ostream& out) { out << records.size(); });
}
BENCHMARK(BM_ReadEventsOnce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
