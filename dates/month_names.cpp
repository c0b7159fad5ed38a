/*
 * Looks a month up by number, January being 1 at index 0.
 */
#include "dates/month_names.h"

namespace dates {

std::string_view month_name(int month) {
  if (month < 1 || month > 12) return "";
  return kMonthNames[static_cast<std::size_t>(month - 1)];
}

}  // namespace dates
