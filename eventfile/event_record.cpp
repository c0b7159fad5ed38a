/*
 * Converts event records to and from their stored bytes, with one pair of helpers carrying every
 * number in both directions. The single-field readers repeat the offsets of encode and decode, so
 * a layout change must reach them all. Values pass through without range checks.
 */
#include "eventfile/event_record.h"

#include <algorithm>

namespace eventfile {

namespace {

void put_int16(std::uint8_t* out, std::int16_t value) {
  // Conversion to unsigned wraps modulo 65536: -2 becomes 0xFFFE and is stored as FE FF.
  const auto bits = static_cast<std::uint16_t>(value);
  out[0] = static_cast<std::uint8_t>(bits & 0xFFu);
  out[1] = static_cast<std::uint8_t>(bits >> 8);
}

std::int16_t get_int16(const std::uint8_t* in) {
  // Both bytes widen to int before the shift, so the high byte keeps its bits; FE FF gives 65534,
  // then -2 below.
  const auto bits = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
  // Two's complement by arithmetic, not by reinterpreting memory.
  return static_cast<std::int16_t>(bits >= 0x8000u ? static_cast<int>(bits) - 0x10000
                                                   : static_cast<int>(bits));
}

}  // namespace

std::array<std::uint8_t, kRecordSize> encode(const EventRecord& record) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  put_int16(&bytes[0], record.month);
  put_int16(&bytes[2], record.day);
  put_int16(&bytes[4], record.year);
  // Fills the array exactly, 6 + 50 = 56; the two size constants must change together.
  std::copy(record.description.begin(), record.description.end(), bytes.begin() + 6);
  return bytes;
}

EventRecord decode(std::span<const std::uint8_t, kRecordSize> bytes) {
  EventRecord record;
  record.month = get_int16(&bytes[0]);
  record.day = get_int16(&bytes[2]);
  record.year = get_int16(&bytes[4]);
  std::copy(bytes.begin() + 6, bytes.end(), record.description.begin());
  return record;
}

std::int16_t record_month(std::span<const std::uint8_t, kRecordSize> bytes) {
  return get_int16(&bytes[0]);
}

std::int16_t record_day(std::span<const std::uint8_t, kRecordSize> bytes) {
  return get_int16(&bytes[2]);
}

std::string description_text(const EventRecord& record) {
  return std::string(record.description.begin(), record.description.end());
}

std::array<std::uint8_t, kDescriptionSize> description_field(std::string_view text) {
  std::array<std::uint8_t, kDescriptionSize> field;
  field.fill(' ');
  // The explicit type is needed because size_t and int differ. A 60-byte text loses its last 10
  // bytes; an empty one leaves all blanks.
  const auto length = std::min<std::size_t>(text.size(), kDescriptionSize);
  for (std::size_t i = 0; i < length; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
  return field;
}

}  // namespace eventfile
