#include "eventfile/file_errors.h"

#include <cerrno>

#include "base/runtime_error.h"

namespace eventfile {

namespace {

namespace e = base::error;

struct Mapping {
  int errno_value;
  int number;
};

// A missing name means a missing directory when opening (a missing file is created), and
// the file itself when deleting or renaming.
int missing_name(FileOperation operation) {
  switch (operation) {
    case FileOperation::remove:
    case FileOperation::rename:
      return e::kFileNotFound;
    default:
      return e::kPathNotFound;
  }
}

constexpr Mapping kMappings[] = {
    {EACCES, e::kPathFileAccessError},
    {EBADF, e::kPathFileAccessError},  // a write to a file opened for reading only
    {EISDIR, e::kPathFileAccessError},
    {ELOOP, e::kPathFileAccessError},
    {EPERM, e::kPermissionDenied},
    {EROFS, e::kPermissionDenied},
    {EAGAIN, e::kPermissionDenied},  // a lock held by another program
    {ETXTBSY, e::kPermissionDenied},
    {EBUSY, e::kPermissionDenied},
    {ENOTDIR, e::kPathNotFound},
    {ENOSPC, e::kDiskFull},
    {EFBIG, e::kDiskFull},
    {EDQUOT, e::kDiskFull},
    {EIO, e::kDeviceIoError},
    {EXDEV, e::kRenameAcrossDisks},
    {ENAMETOOLONG, e::kBadFileName},
    {EEXIST, e::kFileAlreadyExists},
    {ENOTEMPTY, e::kFileAlreadyExists},
    {ENXIO, e::kDeviceUnavailable},
    {ENODEV, e::kDeviceUnavailable},
    {ENOMEM, e::kOutOfMemory},
    {EINVAL, e::kIllegalFunctionCall},
};

int unlisted(FileOperation operation) {
  switch (operation) {
    case FileOperation::open:
    case FileOperation::create:
    case FileOperation::remove:
      return e::kPathFileAccessError;
    case FileOperation::rename:
      return e::kIllegalFunctionCall;
    default:
      return e::kDeviceIoError;
  }
}

}  // namespace

int file_error_number(FileOperation operation, int errno_value) {
  if (errno_value == ENOENT) return missing_name(operation);
  // Refused at open, these name a socket or a device without a driver: no file at all, as
  // a directory or a FIFO that the open lets through is refused afterwards.
  if (operation == FileOperation::open && (errno_value == ENXIO || errno_value == ENODEV)) {
    return e::kPathFileAccessError;
  }
  for (const Mapping& m : kMappings) {
    if (m.errno_value == errno_value) return m.number;
  }
  return unlisted(operation);
}

void raise_file_error(FileOperation operation, int errno_value, std::string_view name,
                      base::CodePlace where) {
  base::raise_file_failure(file_error_number(operation, errno_value),
                           {operation, errno_value, "", std::string(name)}, where);
}

}  // namespace eventfile
