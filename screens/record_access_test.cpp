/*
 * Checks the float count and the rounding of float record numbers on a real file of whole records
 * with a part record at its end. Each read either gives the month of the expected record or raises
 * the expected error, and the file must come out byte for byte unchanged.
 */
#include "screens/record_access.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/runtime_error.h"
#include "testing/expect_error.h"
#include "testing/workspace.h"

namespace screens {
namespace {

using namespace test_support;
namespace e = base::error;

TEST(RecordAccessTest, TheCountIsNotRoundedAndNumbersRoundHalfToEven) {
  // Three records of 56 bytes and a tail of 38 make 168 + 38 = 206 bytes.
  Workspace ws;
  const Bytes image = join({reserved_record_bytes(), event_bytes(2, 2, 0, "B"),
                            event_bytes(3, 3, 0, "C"), Bytes(38, 0x77)});
  write_file(ws.event_path(), image);
  eventfile::RecordFile file = eventfile::open_record_file(ws.files, eventfile::kEventFileName);
  EXPECT_FLOAT_EQ(record_count(file), 206.0f / 56.0f);

  struct Case {
    const char* name;
    float number;
    std::optional<int> error;
    int month = 0;  // of the record read
  };
  // The tail is filled with 0x77, so a month of 0x7777 proves that 3.5 reached record 4.
  const Case cases[] = {
      {"2.5 rounds to 2", 2.5f, {}, 2},
      {"3.5 rounds to 4, the part record", 3.5f, {}, 0x7777},
      {"2.6 rounds to 3", 2.6f, {}, 3},
      {"0.5 rounds to 0", 0.5f, e::kBadRecordNumber},
      {"-0.4 rounds to 0", -0.4f, e::kBadRecordNumber},
      {"3e9 does not fit 32 bits", 3e9f, e::kOverflow},
      {"-3e9", -3e9f, e::kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eventfile::EventRecord record;
    EXPECT_EQ(error_number_of([&] { read_record(file, c.number, record); }), c.error);
    if (!c.error) {
      EXPECT_EQ(record.month, c.month);
    }
  }
  eventfile::close_record_file(file);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

}  // namespace
}  // namespace screens
