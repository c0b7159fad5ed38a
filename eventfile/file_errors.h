// How a refusal by the operating system becomes a run-time error: one table from errno to
// error number, with a fallback per kind of operation for an errno the table does not name.
// raise_file_error throws at once; it is the only way a file failure leaves this folder.
#pragma once

#include "base/runtime_error.h"

namespace eventfile {

enum class FileOperation { open, read, write, sync, close, status, remove, rename, lock };

// The run-time error number (base::error::k...) for `errno_value` refused at `operation`.
int file_error_number(FileOperation operation, int errno_value);

[[noreturn]] void raise_file_error(FileOperation operation, int errno_value,
                                   base::CodePlace where = base::CodePlace::current());

}  // namespace eventfile
