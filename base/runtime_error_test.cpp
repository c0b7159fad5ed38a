#include "base/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(ErrorText, MessagesByNumber) {
  struct Case {
    int number;
    std::string_view text;
  };
  // Every number with a text, and a few without one.
  const Case cases[] = {
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {10, "Duplicate definition"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {16, "String formula too complex"},
      {19, "No RESUME"},
      {20, "RESUME without error"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {39, "CASE ELSE expected"},
      {40, "Variable required"},
      {50, "FIELD overflow"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {56, "FIELD statement active"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {68, "Device unavailable"},
      {69, "Communication-buffer overflow"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {73, "Advanced feature unavailable"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {8, "Unprintable error"},
      {12, "Unprintable error"},
      {60, "Unprintable error"},
      {77, "Unprintable error"},
      {200, "Unprintable error"},
      {255, "Unprintable error"},
      {-1, "Unprintable error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(error_text(c.number), c.text);
  }
}

TEST(Location, ShownAsTwoGroupsOfFourCapitalHexDigits) {
  EXPECT_EQ(location_text({0x0A1B, 0x00FF}), "0A1B:00FF");
  EXPECT_EQ(location_text({0, 0}), "0000:0000");
  EXPECT_EQ(location_text({0xFFFF, 0xFFFF}), "FFFF:FFFF");
}

Location raise_and_catch() {
  const std::uint_least32_t raise_line = __LINE__ + 2;
  try {
    raise_error(63);
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 63);
    EXPECT_EQ(e.location().offset, raise_line);
    return e.location();
  }
  ADD_FAILURE() << "raise_error returned";
  return {};
}

TEST(RaiseError, CarriesNumberAndTheRaisingLine) {
  EXPECT_EQ(raise_and_catch(), raise_and_catch()) << "one call site, one location";
}

TEST(RaiseError, SegmentNamesTheSourceFileWhereverItWasBuilt) {
  EXPECT_EQ(location_of("/home/a/kalendro/eventfile/record_file.cpp", 40),
            location_of("/tmp/ci/eventfile/record_file.cpp", 40));
  EXPECT_NE(location_of("/x/record_file.cpp", 40).segment,
            location_of("/x/insertion.cpp", 40).segment);
  EXPECT_EQ(location_of("/x/insertion.cpp", 1234).offset, 1234);
}

}  // namespace
}  // namespace base
