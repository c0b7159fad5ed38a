/*
 * Checks how an errno and the operation that met it become a run-time error number, and what the
 * raised error carries. A table of cases goes through file_error_number and covers the mapped
 * values, the answers that depend on the operation and the fallbacks for an errno with no mapping.
 * A single raise then goes through raise_file_error, and the caught error is read back field by
 * field.
 */
#include "eventfile/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/runtime_error.h"
#include "testing/expect_error.h"

namespace eventfile {
namespace {

namespace e = base::error;
using Op = FileOperation;

TEST(FileErrorsTest, ErrnoMapsToTheRunTimeError) {
  struct Case {
    const char* name;
    Op operation;
    int errno_value;
    int expected;
  };
  // Some errno values appear under two operations because the answer differs: ENOENT gives
  // kPathNotFound at open but kFileNotFound at remove, and ENXIO gives kPathFileAccessError at
  // open but kDeviceUnavailable at read. EMFILE has no entry in the mapping table, so it falls
  // through to the operation's default: kPathFileAccessError at open, kDeviceIoError at write.
  const Case cases[] = {
      {"access refused at open", Op::open, EACCES, e::kPathFileAccessError},
      {"write to a file opened for reading", Op::write, EBADF, e::kPathFileAccessError},
      {"read refused", Op::read, EACCES, e::kPathFileAccessError},
      {"operation not permitted", Op::write, EPERM, e::kPermissionDenied},
      {"read-only file system", Op::open, EROFS, e::kPermissionDenied},
      {"lock held elsewhere", Op::write, EAGAIN, e::kPermissionDenied},
      {"missing directory at open", Op::open, ENOENT, e::kPathNotFound},
      {"not a directory at open", Op::open, ENOTDIR, e::kPathNotFound},
      {"missing file at delete", Op::remove, ENOENT, e::kFileNotFound},
      {"missing file at rename", Op::rename, ENOENT, e::kFileNotFound},
      {"not a directory at rename", Op::rename, ENOTDIR, e::kPathNotFound},
      {"no space", Op::write, ENOSPC, e::kDiskFull},
      {"file too large", Op::write, EFBIG, e::kDiskFull},
      {"quota", Op::write, EDQUOT, e::kDiskFull},
      {"no space at sync", Op::sync, ENOSPC, e::kDiskFull},
      {"i/o error at sync", Op::sync, EIO, e::kDeviceIoError},
      {"i/o error at read", Op::read, EIO, e::kDeviceIoError},
      {"across file systems", Op::rename, EXDEV, e::kRenameAcrossDisks},
      {"name too long at open", Op::open, ENAMETOOLONG, e::kBadFileName},
      {"name too long at rename", Op::rename, ENAMETOOLONG, e::kBadFileName},
      {"target exists", Op::rename, EEXIST, e::kFileAlreadyExists},
      {"delete refused", Op::remove, EACCES, e::kPathFileAccessError},
      {"delete of a directory", Op::remove, EISDIR, e::kPathFileAccessError},
      {"a socket at open", Op::open, ENXIO, e::kPathFileAccessError},
      {"a device without a driver at open", Op::open, ENODEV, e::kPathFileAccessError},
      {"device gone at a read", Op::read, ENXIO, e::kDeviceUnavailable},
      {"unlisted at open", Op::open, EMFILE, e::kPathFileAccessError},
      {"unlisted at rename", Op::rename, EMLINK, e::kIllegalFunctionCall},
      {"unlisted at write", Op::write, EMFILE, e::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_error_number(c.operation, c.errno_value), c.expected);
  }
}

TEST(FileErrorsTest, RaisingCarriesTheNumberTheCallersPlaceAndTheRefusal) {
  // The raise must stay on the very next line: its place is a default argument, filled in where
  // raise_file_error is called, and is compared with this number below.
  const unsigned line = __LINE__ + 1;
  const auto error = test_support::error_of([] { raise_file_error(Op::write, EFBIG, "a.dat"); });
  ASSERT_TRUE(error.has_value()) << "nothing was raised";
  EXPECT_EQ(error->number(), e::kDiskFull);
  EXPECT_EQ(error->location().offset, line);
  // The failure is optional too, so the test stops here rather than dereference an empty one.
  ASSERT_TRUE(error->file_failure().has_value());
  EXPECT_EQ(error->file_failure()->operation, Op::write);
  EXPECT_EQ(error->file_failure()->error, EFBIG);
  EXPECT_EQ(error->file_failure()->name, "a.dat");
}

}  // namespace
}  // namespace eventfile
