// One event as stored in reminder.dat: 56 bytes, month, day and year as little-endian signed
// 16-bit integers at offsets 0, 2 and 4, then 50 description bytes, blank-filled, with no
// terminator. encode and decode place every byte by hand, so the layout is the same on
// every host whatever its byte order. Month 0 marks a record that holds no event.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace eventfile {

inline constexpr int kRecordSize = 56;
inline constexpr int kDescriptionSize = 50;

struct EventRecord {
  std::int16_t month = 0, day = 0, year = 0;
  std::array<std::uint8_t, kDescriptionSize> description{};
  friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

std::array<std::uint8_t, kRecordSize> encode(const EventRecord& record);
EventRecord decode(std::span<const std::uint8_t, kRecordSize> bytes);

// The month field alone, for scans that need nothing else of a record.
std::int16_t record_month(std::span<const std::uint8_t, kRecordSize> bytes);
// The day field alone, for scans of the order.
std::int16_t record_day(std::span<const std::uint8_t, kRecordSize> bytes);

// Record `index` (from 0) of a block of records read in one piece.
inline std::span<const std::uint8_t, kRecordSize> record_at(std::span<const std::uint8_t> block,
                                                            std::size_t index) {
  return block.subspan(index * kRecordSize).first<kRecordSize>();
}

// The 50 description bytes as they are (code page 437), blanks and zero bytes included.
std::string description_text(const EventRecord& record);

// The description field for a text: its bytes, cut to 50, then blanks up to 50.
std::array<std::uint8_t, kDescriptionSize> description_field(std::string_view text);

}  // namespace eventfile
