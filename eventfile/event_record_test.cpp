/*
 * Checks the stored form against bytes written out by hand as well as by a round trip, because
 * encode and decode would still agree if both held the same mistake. Two tests build records with
 * make and look at them through encoded; the last starts from raw bytes and tests the reading side
 * alone.
 */
#include "eventfile/event_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eventfile {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(const EventRecord& record) {
  const auto bytes = encode(record);
  return Bytes(bytes.begin(), bytes.end());
}

EventRecord make(std::int16_t month, std::int16_t day, std::int16_t year, std::string_view text) {
  EventRecord r;
  r.month = month;
  r.day = day;
  r.year = year;
  r.description = description_field(text);
  return r;
}

TEST(EventRecordTest, FieldsLandLittleEndianAtTheirOffsets) {
  struct Case {
    const char* name;
    EventRecord record;
    Bytes head;  // bytes 0..5
  };
  // 1990 is 0x07C6, so 0xC6 comes first; -32768 is 0x8000, the lowest value the sign arithmetic
  // must restore.
  const Case cases[] = {
      {"3/7/1990", make(3, 7, 1990, ""), {0x03, 0x00, 0x07, 0x00, 0xC6, 0x07}},
      {"negative day and year", make(12, -1, -32768, ""), {0x0C, 0x00, 0xFF, 0xFF, 0x00, 0x80}},
      {"largest values", make(32767, 256, 255, ""), {0xFF, 0x7F, 0x00, 0x01, 0xFF, 0x00}},
      {"month-0 record", make(0, 0, 0, ""), {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encoded(c.record);
    // An ASSERT, because the next line steps six bytes into the vector and must not run on a
    // shorter one.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), c.head);
    // decode is the exact inverse, sign included.
    const EventRecord back = decode(encode(c.record));
    EXPECT_EQ(back, c.record);
  }
}

TEST(EventRecordTest, DescriptionIsBlankFilledWithoutTerminator) {
  struct Case {
    const char* name;
    std::string text;
    std::string stored;  // the 50 bytes at offset 6
  };
  const std::string fifty(50, 'x');
  // The cut case passes 58 bytes and loses the last 8, with no blank added.
  const Case cases[] = {
      {"abc", "abc", "abc" + std::string(47, ' ')},
      {"empty", "", std::string(50, ' ')},
      {"exactly 50", fifty, fifty},
      {"cut at 50", fifty + "overflow", fifty},
      {"code page 437 bytes kept", "\x81\xE1\xFE", "\x81\xE1\xFE" + std::string(47, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encoded(make(1, 1, 0, c.text));
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.end()), c.stored);
  }
}

TEST(EventRecordTest, DecodeKeepsDescriptionBytesAsStored) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  bytes[0] = 0x05;
  bytes[6] = 'H';
  bytes[7] = 'i';  // the rest stays zero, as in a record read past the end of a file
  const EventRecord record = decode(bytes);
  EXPECT_EQ(record.month, 5);
  EXPECT_EQ(record_month(bytes), 5);
  // Both strings carry their length, so the 48 zero bytes are compared too: decoding must not turn
  // them into blanks.
  EXPECT_EQ(description_text(record), std::string("Hi") + std::string(48, '\0'));
}

}  // namespace
}  // namespace eventfile
