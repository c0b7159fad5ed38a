#include "screens/month_names.h"

#include "dates/month_names.h"

namespace screens {

std::string month_name(float month) {
  // Exact comparison on purpose: 1.5 or 12.0001 has no name, and nothing is rounded.
  for (std::size_t n = 1; n <= dates::kMonthNames.size(); ++n) {
    if (month == static_cast<float>(n)) return std::string(dates::kMonthNames[n - 1]);
  }
  return " ";
}

}  // namespace screens
