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
  const Case cases[] = {
      {"access refused at open", Op::kOpen, EACCES, e::kPathFileAccessError},
      {"write to a file opened for reading", Op::kWrite, EBADF, e::kPathFileAccessError},
      {"read refused", Op::kRead, EACCES, e::kPathFileAccessError},
      {"operation not permitted", Op::kWrite, EPERM, e::kPermissionDenied},
      {"read-only file system", Op::kOpen, EROFS, e::kPermissionDenied},
      {"lock held elsewhere", Op::kWrite, EAGAIN, e::kPermissionDenied},
      {"missing directory at open", Op::kOpen, ENOENT, e::kPathNotFound},
      {"not a directory at open", Op::kOpen, ENOTDIR, e::kPathNotFound},
      {"missing file at delete", Op::kDelete, ENOENT, e::kFileNotFound},
      {"missing file at rename", Op::kRename, ENOENT, e::kFileNotFound},
      {"not a directory at rename", Op::kRename, ENOTDIR, e::kPathNotFound},
      {"no space", Op::kWrite, ENOSPC, e::kDiskFull},
      {"file too large", Op::kWrite, EFBIG, e::kDiskFull},
      {"quota", Op::kWrite, EDQUOT, e::kDiskFull},
      {"no space at sync", Op::kSync, ENOSPC, e::kDiskFull},
      {"i/o error at sync", Op::kSync, EIO, e::kDeviceIoError},
      {"i/o error at read", Op::kRead, EIO, e::kDeviceIoError},
      {"across file systems", Op::kRename, EXDEV, e::kRenameAcrossDisks},
      {"name too long at open", Op::kOpen, ENAMETOOLONG, e::kBadFileName},
      {"name too long at rename", Op::kRename, ENAMETOOLONG, e::kBadFileName},
      {"target exists", Op::kRename, EEXIST, e::kFileAlreadyExists},
      {"delete refused", Op::kDelete, EACCES, e::kPathFileAccessError},
      {"delete of a directory", Op::kDelete, EISDIR, e::kPathFileAccessError},
      {"a socket at open", Op::kOpen, ENXIO, e::kPathFileAccessError},
      {"a device without a driver at open", Op::kOpen, ENODEV, e::kPathFileAccessError},
      {"device gone at a read", Op::kRead, ENXIO, e::kDeviceUnavailable},
      {"unlisted at open", Op::kOpen, EMFILE, e::kPathFileAccessError},
      {"unlisted at rename", Op::kRename, EMLINK, e::kIllegalFunctionCall},
      {"unlisted at write", Op::kWrite, EMFILE, e::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_error_number(c.operation, c.errno_value), c.expected);
  }
}

TEST(FileErrorsTest, RaisingCarriesTheNumberAndTheCallersPlace) {
  const unsigned line = __LINE__ + 1;
  const auto error = test_support::error_of([] { raise_file_error(Op::kWrite, ENOSPC); });
  ASSERT_TRUE(error.has_value()) << "nothing was raised";
  EXPECT_EQ(error->number(), e::kDiskFull);
  EXPECT_EQ(error->location().offset, line);
}

}  // namespace
}  // namespace eventfile
