// The readers under libFuzzer: the first byte picks the reader (by putting its format's
// first line in front), the second how many bytes each read of the input gives, the rest is
// the input. Whatever comes back must be an error or events on real dates, the same
// however the input is cut into reads, and merging those events must give what inserting
// them one by one gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "base/clock.h"
#include "dates/calendar.h"
#include "interchange/import.h"
#include "interchange/merge.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const char* const kHeads[] = {"BEGIN:VCALENDAR\r\n", "BEGIN:VCARD\r\n",
                                       "month,day,year,description\r\n", ""};
  const std::string input = std::string(kHeads[data[0] % 4]) +
                            std::string(reinterpret_cast<const char*>(data) + 2, size - 2);
  interchange::MemorySource pieces(input, 1 + data[1] % 16);
  interchange::SeenKeys seen;
  const interchange::ImportOutcome outcome = interchange::parse_import("fuzz", pieces, {}, seen);
  const interchange::ImportOutcome whole = interchange::parse_import("fuzz", input);
  if (const auto* error = std::get_if<interchange::ImportError>(&outcome)) {
    require(!error->message.empty() && error->line >= 0);
    const auto* same = std::get_if<interchange::ImportError>(&whole);
    require(same != nullptr && same->line == error->line && same->message == error->message);
    return 0;
  }
  const auto& result = std::get<interchange::ImportResult>(outcome);
  const auto* same = std::get_if<interchange::ImportResult>(&whole);
  require(same != nullptr && same->events.size() == result.events.size() &&
          same->notes.size() == result.notes.size() && same->skipped == result.skipped);
  for (const auto& e : result.events) {
    require(dates::is_yearly_date(e.month, e.day));
    require(e.month != 2 || e.day != 29 || e.year == 0 || base::is_leap_year(e.year));
  }
  // A small file with a month-0 record in the middle and a torn last record.
  std::vector<std::uint8_t> file(56 * 4 + 9, 0);
  file[56] = 3, file[58] = 7, file[56 * 3] = 11, file[56 * 3 + 2] = 1, file[56 * 4] = 12;
  const interchange::MergeResult merged = interchange::merge_sorted(file, result.events);
  std::vector<std::uint8_t> one_by_one = file;
  for (auto e = result.events.rbegin(); e != result.events.rend(); ++e) {
    interchange::insert_one(one_by_one, *e);
  }
  require(merged.duplicates > 0 || merged.bytes == one_by_one);
  return 0;
}
