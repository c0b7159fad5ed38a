/*
 * Checks the message table, the printed form of a location, and what a raised error carries to its
 * catcher. The raising test goes through raise_and_catch(), which throws from one fixed line and
 * returns the location found.
 */
#include "base/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/expect_error.h"

namespace base {
namespace {

// The errors the program raises, by the names the code raises them with: a constant that
// names the wrong number shows the user another failure's text.
TEST(ErrorText, EachRaisedErrorShowsItsOwnMessage) {
  struct Case {
    int number;
    std::string_view text;
  };
  const Case cases[] = {
      {error::kIllegalFunctionCall, "Illegal function call"},
      {error::kOverflow, "Overflow"},
      {error::kOutOfMemory, "Out of memory"},
      {error::kDivisionByZero, "Division by zero"},
      {error::kTypeMismatch, "Type mismatch"},
      {error::kOutOfStringSpace, "Out of string space"},
      {error::kDeviceFault, "Device fault"},
      {error::kFileNotFound, "File not found"},
      {error::kFileAlreadyOpen, "File already open"},
      {error::kDeviceIoError, "Device I/O error"},
      {error::kFileAlreadyExists, "File already exists"},
      {error::kDiskFull, "Disk full"},
      {error::kInputPastEndOfFile, "Input past end of file"},
      {error::kBadRecordNumber, "Bad record number"},
      {error::kBadFileName, "Bad file name"},
      {error::kDeviceUnavailable, "Device unavailable"},
      {error::kPermissionDenied, "Permission denied"},
      {error::kDiskNotReady, "Disk not ready"},
      {error::kDiskMediaError, "Disk-media error"},
      {error::kRenameAcrossDisks, "Rename across disks"},
      {error::kPathFileAccessError, "Path/File access error"},
      {error::kPathNotFound, "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_text(c.number), c.text);
  }
}

TEST(ErrorText, NumbersWithoutAMessageAreUnprintable) {
  // Numbers below the first entry, in the gaps (8, 12, 60) and past the last one, 76.
  for (const int number : {-1, 0, 1, 8, 12, 60, 77, 200, 255}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(error_text(number), kUnprintableError);
  }
}

// Small values show the zero padding: 0xFF must print as 00FF, and zero as four digits.
TEST(Location, ShownAsTwoGroupsOfFourCapitalHexDigits) {
  EXPECT_EQ(location_text({0x0A1B, 0x00FF}), "0A1B:00FF");
  EXPECT_EQ(location_text({0, 0}), "0000:0000");
  EXPECT_EQ(location_text({0xFFFF, 0xFFFF}), "FFFF:FFFF");
}

Location raise_and_catch() {
  // Keep the next line directly below: the expected offset is the line of the raise_error call,
  // counted from here. Even a comment between them would make the check fail.
  const std::uint_least32_t raise_line = __LINE__ + 1;
  const auto error = test_support::error_of([] { raise_error(63); });
  // The result is dereferenced below, so an empty one has to leave here; ADD_FAILURE marks the
  // test failed without returning.
  if (!error) {
    ADD_FAILURE() << "raise_error returned";
    return {};
  }
  EXPECT_EQ(error->number(), 63);
  EXPECT_EQ(error->location().offset, raise_line);
  return error->location();
}

TEST(RaiseError, CarriesNumberAndTheRaisingLine) {
  EXPECT_EQ(raise_and_catch(), raise_and_catch()) << "one call site, one location";
}

TEST(RaiseError, SegmentNamesTheSourceFileWhereverItWasBuilt) {
  EXPECT_EQ(location_of("/home/a/kalendro/eventfile/record_file.cpp", 40),
            location_of("/tmp/ci/eventfile/record_file.cpp", 40));
  // The segment is a 16-bit hash, so two names could share one; this holds for these two names,
  // not for every pair.
  EXPECT_NE(location_of("/x/record_file.cpp", 40).segment,
            location_of("/x/insertion.cpp", 40).segment);
  EXPECT_EQ(location_of("/x/insertion.cpp", 1234).offset, 1234);
}

}  // namespace
}  // namespace base
