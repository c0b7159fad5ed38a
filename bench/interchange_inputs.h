// The inputs the interchange benchmarks share: a generated event file and a contacts export
// of 10,000 cards in the forms phones write (a year, or none as --MMDD).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "eventfile/event_record.h"
#include "interchange/merge.h"

namespace bench_inputs {

inline eventfile::EventRecord event(int i) {
  eventfile::EventRecord r;
  r.month = static_cast<std::int16_t>(1 + i % 12);
  r.day = static_cast<std::int16_t>(1 + (i / 12) % 28);
  r.year = static_cast<std::int16_t>(i % 3 == 0 ? 0 : 1930 + i % 80);
  r.description = eventfile::description_field("Stored event number " + std::to_string(i));
  return r;
}

// An event file of `events` events in their sorted places, as added one by one.
inline std::vector<std::uint8_t> event_file(int events) {
  std::vector<eventfile::EventRecord> list;
  for (int i = 0; i < events; ++i) list.push_back(event(i * 7919));
  return interchange::merge_sorted({}, list).bytes;
}

inline std::string vcards(int cards) {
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

}  // namespace bench_inputs
