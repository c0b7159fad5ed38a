/*
 * Answers month lengths and names from tables, giving 0 days or an empty name for a month outside
 * 1 to 12.
 */
#include "interchange/dates.h"

#include <array>

#include "base/clock.h"
#include "base/month_names.h"

namespace interchange {

int days_in_month(int month, int year) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && year != 0 && !base::is_leap_year(year)) return 28;
  return kDays[static_cast<std::size_t>(month - 1)];
}

// Month 13 has 0 days, so no day of 1 or more passes.
bool is_yearly_date(int month, int day) { return day >= 1 && day <= days_in_month(month, 0); }

std::string_view month_name(int month) {
  if (month < 1 || month > 12) return "";
  return base::kMonthNames[static_cast<std::size_t>(month - 1)];
}

}  // namespace interchange
