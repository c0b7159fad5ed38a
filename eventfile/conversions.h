// The only place where the program's single-precision numbers become integers. Rounding is
// to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4), whatever the floating-
// point rounding mode; a value out of the target's range, an infinity or a NaN raises
// "Overflow". The range is checked before any cast, as an out-of-range cast is undefined.
#pragma once

#include <cstdint>

#include "base/runtime_error.h"

namespace eventfile {

// "Overflow" is raised at `where`, the caller's conversion unless given.
std::int16_t to_int16(float value, base::CodePlace where = base::CodePlace::current());
std::int32_t to_record_number(float value, base::CodePlace where = base::CodePlace::current());

}  // namespace eventfile
