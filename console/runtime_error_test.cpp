/*
 * Checks the messages for error numbers, the printed form of a location, and the location that
 * raise_error attaches to what it throws. A location's offset is expected to equal the source
 * line, and its segment to depend on the file's name but not on its directory.
 */
#include "console/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(ErrorText, MessagesByNumber) {
  struct Case {
    int number;
    std::string_view text;
  };
  const Case cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {13, "Type mismatch"},
      {53, "File not found"},       {55, "File already open"},
      {57, "Device I/O error"},     {58, "File already exists"},
      {61, "Disk full"},            {62, "Input past end of file"},
      {63, "Bad record number"},    {64, "Bad file name"},
      {70, "Permission denied"},    {74, "Rename across disks"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {73, "Advanced feature unavailable"},
      // Numbers without a text of their own.
      {0, "Unprintable error"},     {1, "Unprintable error"},
      {8, "Unprintable error"},     {200, "Unprintable error"},
      {255, "Unprintable error"},   {-1, "Unprintable error"},
  };
  for (const Case& c : cases) {
    // Adds the number to a failure message, since every case fails at the same source line.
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
  // Counted from this line, so the raise_error call must stay exactly two lines below; a line
  // inserted between them makes the offset check fail.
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
}  // namespace console
