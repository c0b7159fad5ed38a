// How a refusal by the operating system becomes a run-time error: one table from errno to
// error number, with a fallback per kind of operation for an errno the table does not name.
// raise_file_error throws at once; it is the only way a file failure leaves this folder.
#pragma once

#include <string_view>

#include "base/runtime_error.h"

namespace eventfile {

using FileOperation = base::FileOperation;

// The run-time error number (base::error::k...) for `errno_value` refused at `operation`.
int file_error_number(FileOperation operation, int errno_value);

// The error carries the operation, the errno and `name`, the file refused.
[[noreturn]] void raise_file_error(FileOperation operation, int errno_value, std::string_view name,
                                   base::CodePlace where = base::CodePlace::current());

}  // namespace eventfile
