// Event-file images for test fixtures, built field by field by hand rather than through the
// record layer, so that a fault in the layer's encoding cannot hide in the fixtures too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/event_record.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kRecordBytes = 56;

// One record: month, day and year as little-endian 16-bit integers, then the description
// cut or blank-filled to 50 bytes.
std::string record_bytes(int month, int day, int year, std::string_view description);
inline std::string zero_record() { return std::string(kRecordBytes, '\0'); }
// A record 1 that no operation may change: every byte distinct from its neighbours.
std::string reserved_record();

Bytes to_bytes(std::string_view image);
std::string to_string(const Bytes& bytes);
// The same record as Bytes, for code that works on byte vectors.
inline Bytes event_bytes(int month, int day, int year, std::string_view description) {
  return to_bytes(record_bytes(month, day, year, description));
}
inline Bytes reserved_record_bytes() { return to_bytes(reserved_record()); }
// Records joined into a file image.
Bytes join(const std::vector<Bytes>& records);

// The same event as the record layer holds it, for code that takes records.
eventfile::EventRecord event_record(int month, int day, int year, std::string_view description);

// The records from record 2 to the last whole record of a file image, decoded by the record
// layer: the input of the exporters, as the export command hands it to them.
std::vector<eventfile::EventRecord> events_in(const Bytes& image);

// Event i (from 1) of a generated list: month/day rising, year 1990 + i, "Event i".
std::string numbered_event(int i);
// The reserved record followed by events 1 to n.
std::string numbered_events(int n);

}  // namespace test_support
