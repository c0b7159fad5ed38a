#include "screens/month_names.h"

#include <array>
#include <string_view>

namespace screens {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string month_name(float month) {
  // Exact comparison on purpose: 1.5 or 12.0001 has no name, and nothing is rounded.
  for (std::size_t n = 1; n <= kMonthNames.size(); ++n) {
    if (month == static_cast<float>(n)) return std::string(kMonthNames[n - 1]);
  }
  return " ";
}

}  // namespace screens
