/*
 * Builds event-file images byte by byte and converts between strings, byte vectors and decoded
 * records. The generators build on record_bytes(), while events_in() and event_record() go through
 * the record layer.
 */
#include "testing/records.h"

namespace test_support {

std::string record_bytes(int month, int day, int year, std::string_view description) {
  std::string bytes;
  for (const int field : {month, day, year}) {
    const auto value = static_cast<std::uint16_t>(field);
    // Low byte first: 1991 is 0x07C7 and is stored as C7 07.
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  bytes += description.substr(0, 50);
  // Six bytes of date and at most 50 of text fill the 56; blanks make up for a shorter text.
  bytes.resize(kRecordBytes, ' ');
  return bytes;
}

std::string reserved_record() {
  std::string record(kRecordBytes, '\0');
  // Gives 0xA0 up to 0xD7 over the 56 bytes.
  for (int i = 0; i < kRecordBytes; ++i) record[i] = static_cast<char>(0xA0 + i);
  return record;
}

Bytes to_bytes(std::string_view image) { return Bytes(image.begin(), image.end()); }

std::string to_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::vector<eventfile::EventRecord> events_in(const Bytes& image) {
  std::vector<eventfile::EventRecord> records;
  // Starts at index 1 to pass over the reserved record. The division drops a partial record at the
  // end, and an empty image gives an empty list.
  for (std::size_t i = 1; i < image.size() / eventfile::kRecordSize; ++i) {
    records.push_back(eventfile::decode(eventfile::record_at(image, i)));
  }
  return records;
}

eventfile::EventRecord event_record(int month, int day, int year, std::string_view description) {
  eventfile::EventRecord r;
  r.month = static_cast<std::int16_t>(month);
  r.day = static_cast<std::int16_t>(day);
  r.year = static_cast<std::int16_t>(year);
  r.description = eventfile::description_field(description);
  return r;
}

std::string numbered_event(int i) {
  // Days stop at 28, so they exist in every month: event 28 is 1/28/2018 and event 29 is 2/1/2019.
  // The month stays within 12 up to event 336.
  return record_bytes(1 + (i - 1) / 28, 1 + (i - 1) % 28, 1990 + i, "Event " + std::to_string(i));
}

std::string numbered_events(int n) {
  std::string bytes = reserved_record();
  for (int i = 1; i <= n; ++i) bytes += numbered_event(i);
  return bytes;
}

}  // namespace test_support
