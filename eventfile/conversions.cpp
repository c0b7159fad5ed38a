/*
 * Turns a float into a 16-bit or 32-bit integer by refusing infinities and NaN, rounding as a
 * double, and comparing with the target's limits before the cast.
 */
#include "eventfile/conversions.h"

#include <cmath>

#include "base/runtime_error.h"

namespace eventfile {

namespace {

// Every float is exact as a double, and so are floor and the difference below.
double round_half_even(float value) {
  const double v = value;
  const double below = std::floor(v);
  const double fraction = v - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  // On an exact half an odd floor moves up: -2.5 has floor -3 and becomes -2.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

double checked(double whole, double low, double high, base::CodePlace where) {
  // The negated test also refuses a NaN, for which both comparisons are false.
  if (!(whole >= low && whole <= high)) base::raise_error(base::error::kOverflow, where);
  return whole;
}

}  // namespace

std::int16_t to_int16(float value, base::CodePlace where) {
  if (!std::isfinite(value)) base::raise_error(base::error::kOverflow, where);
  return static_cast<std::int16_t>(checked(round_half_even(value), -32768.0, 32767.0, where));
}

std::int32_t to_record_number(float value, base::CodePlace where) {
  if (!std::isfinite(value)) base::raise_error(base::error::kOverflow, where);
  return static_cast<std::int32_t>(
      checked(round_half_even(value), -2147483648.0, 2147483647.0, where));
}

}  // namespace eventfile
