#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/printer.h"

namespace console {
namespace {

constexpr int kTruncatedDigits = 16;
constexpr int kShownDigits = 7;
// Enough digits that "%.*e" writes every float's decimal expansion in full (none needs more
// than 112), so no rounding happens before the truncation to 16 digits.
constexpr int kExactDigits = 120;

struct Decimal {
  std::string digits;  // 1 to 7 digits, the first not '0', the last not '0'
  int exponent = 0;    // magnitude = digits * 10^exponent
};

// The magnitude cut to 16 significant digits, then rounded once to 7 at the 8th.
Decimal seven_digits(double magnitude) {
  char text[kExactDigits + 16];
  std::snprintf(text, sizeof text, "%.*e", kExactDigits, magnitude);
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.' && digits.size() < kTruncatedDigits) digits += *p;
  }
  const int leading_exponent = std::atoi(p + 1);

  Decimal result;
  result.exponent = leading_exponent - (kShownDigits - 1);
  const bool round_up = digits[kShownDigits] >= '5';
  digits.resize(kShownDigits);
  if (round_up) {
    int i = kShownDigits - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.assign(1, '1');
      result.exponent += kShownDigits;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++result.exponent;
  }
  result.digits = digits;
  return result;
}

std::string layout(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e >= -kShownDigits && e <= kShownDigits && n + e <= kShownDigits) {
    const int point = n + e;
    if (point <= 0) return "." + std::string(-point, '0') + d.digits;
    if (point < n) return d.digits.substr(0, point) + "." + d.digits.substr(point);
    return d.digits + std::string(point - n, '0');
  }
  std::string text = d.digits.substr(0, 1);
  if (n > 1) text += "." + d.digits.substr(1);
  const int shown = e + n - 1;
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
  return text + exponent;
}

}  // namespace

std::string number_text(std::int16_t value) {
  const int wide = value;
  return (wide < 0 ? "-" : " ") + std::to_string(std::abs(wide));
}

// NaN and infinity never come from the program's own values; they print as " NaN" and
// " INF" / "-INF" so that a stray one shows up on the screen instead of ending the program.
std::string number_text(float value) {
  if (std::isnan(value)) return " NaN";
  const std::string sign = std::signbit(value) ? "-" : " ";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0.0f) return " 0";
  return sign + layout(seven_digits(std::fabs(static_cast<double>(value))));
}

}  // namespace console
