// The English names of the months, January first: what the screens, the command line and
// the files written for other programs call them.
#pragma once

#include <array>
#include <string_view>

namespace dates {

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// "April"; empty outside 1 to 12.
std::string_view month_name(int month);

}  // namespace dates
