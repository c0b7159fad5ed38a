// The English names of the months, January first: what the screens, the command line and
// the files written for other programs call them.
#pragma once

#include <array>
#include <string_view>

namespace base {

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace base
