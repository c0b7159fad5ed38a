/*
 * Splits a typed line into fields from left to right, passing one position along: each field
 * reader starts at it and returns where it stopped, and read_entry then demands a comma or the end
 * of the line there. Numbers go through two stages, a scan that only collects digits and exponent,
 * and a conversion that rounds them. The scan itself never fails; characters it cannot use are
 * left over and make read_entry refuse the line. The first failure ends the reading.
 */
#include "console/field_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

namespace console {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Skips spaces only, not tabs. The result is the line's size when nothing else follows, so callers
// test it before indexing.
std::size_t skip_blanks(std::string_view line, std::size_t i) {
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

// The digits of a number as typed, before any conversion, so that the value is rounded to
// single precision exactly once.
struct Scanned {
  bool negative = false;
  std::string digits;      // decimal mantissa digits, or base digits, without the point
  long long exponent = 0;  // decimal: value = digits * 10^exponent
  bool base = false;       // "&H" or "&O"/"&": digits are in base 16 or 8
  int radix = 10;
  bool point_or_exponent = false;
  std::size_t end = 0;
};

// Expects line[i] to be the '&'. Unlike the decimal scan it skips no blanks, so "&H 1F" stops
// after the H with no digits and the rest of the line is left over. No digits at all counts as 0.
Scanned scan_base(std::string_view line, std::size_t i) {
  Scanned s;
  s.base = true;
  s.radix = 8;
  ++i;  // the '&'
  if (i < line.size() && upper(line[i]) == 'H') {
    s.radix = 16;
    ++i;
  } else if (i < line.size() && upper(line[i]) == 'O') {
    ++i;
  }
  while (i < line.size() && (s.radix == 16 ? is_hex_digit(line[i]) : is_octal_digit(line[i]))) {
    s.digits += upper(line[i]);
    ++i;
  }
  s.end = i;
  return s;
}

// An exponent beyond this changes nothing: even 255 digits cannot bring the value back
// into the single-precision range.
constexpr long long kExponentCap = 100000;

// Blanks may stand between any two characters of a decimal number. Because they are skipped after
// each one, the end lies past trailing blanks too, which lets a type mark follow a blank, as in
// "12 %".
Scanned scan_decimal(std::string_view line, std::size_t i) {
  Scanned s;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    s.negative = line[i] == '-';
    i = skip_blanks(line, i + 1);
  }
  bool point = false;
  long long fraction_digits = 0;
  while (i < line.size()) {
    if (is_digit(line[i])) {
      s.digits += line[i];
      if (point) ++fraction_digits;
    } else if (line[i] == '.' && !point) {
      // A second point falls through to the break, so "1.2.3" stops before ".3".
      point = true;
    } else {
      break;
    }
    i = skip_blanks(line, i + 1);
  }
  long long exponent = 0;
  bool has_exponent = false;
  if (i < line.size() && (upper(line[i]) == 'E' || upper(line[i]) == 'D')) {
    has_exponent = true;
    i = skip_blanks(line, i + 1);
    bool exponent_negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
      exponent_negative = line[i] == '-';
      i = skip_blanks(line, i + 1);
    }
    while (i < line.size() && is_digit(line[i])) {
      // Digits past the cap are still consumed but no longer counted, so the exponent stays at
      // 999999 or less and cannot overflow however many digits are typed.
      if (exponent < kExponentCap) exponent = exponent * 10 + (line[i] - '0');
      i = skip_blanks(line, i + 1);
    }
    if (exponent_negative) exponent = -exponent;
  }
  // The point is folded into the exponent: "1.25e3" has digits 125 and exponent 3 - 2 = 1, so 125
  // * 10^1 = 1250.
  s.exponent = exponent - fraction_digits;
  s.point_or_exponent = point || has_exponent;
  s.end = i;
  return s;
}

// A number made of zeros only, or of no digits, becomes the empty string, which the callers take
// as 0.
std::string strip_leading_zeros(std::string digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// The exact integer value of a number written without point or exponent, when it fits 60
// bits; nothing for a longer one, which is beyond every range it is checked against.
std::optional<long long> whole_value(const Scanned& s) {
  const std::string digits = strip_leading_zeros(s.digits);
  // 15 hexadecimal or 20 octal digits make exactly 60 bits, and 18 decimal digits stay below 2^60,
  // so the sum below cannot overflow. Leading zeros are stripped first and do not count.
  const std::size_t max_digits = s.radix == 16 ? 15 : s.radix == 8 ? 20 : 18;
  if (digits.size() > max_digits) return std::nullopt;
  long long value = 0;
  for (const char c : digits) {
    const int digit = is_digit(c) ? c - '0' : upper(c) - 'A' + 10;
    value = value * s.radix + digit;
  }
  return s.negative ? -value : value;
}

// The base digits as hexadecimal, for the exact conversion of a long octal number.
std::string octal_as_hex(const std::string& octal) {
  // Octal 17 gives the bits 001111. They are padded in front, which keeps the value, to 00001111
  // and regrouped as "0F".
  std::string bits;
  for (const char c : octal) {
    const int digit = c - '0';
    bits += (digit & 4) ? '1' : '0';
    bits += (digit & 2) ? '1' : '0';
    bits += (digit & 1) ? '1' : '0';
  }
  while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    int nibble = 0;
    for (std::size_t b = 0; b < 4; ++b) nibble = nibble * 2 + (bits[i + b] - '0');
    hex += "0123456789ABCDEF"[nibble];
  }
  return hex;
}

struct Conversion {
  bool overflow = false;
  float value = 0.0f;
};

Conversion convert_base(const Scanned& s) {
  const std::string digits = strip_leading_zeros(s.digits);
  const std::optional<long long> whole = whole_value(s);
  // A number too long for whole_value gives nothing here and goes on to the long conversion below.
  if (whole && *whole < 65536) {
    // Below 65536 the digits are a 16-bit pattern: "&HFFFF" is -1.
    const long long pattern = *whole;
    return {false, static_cast<float>(pattern >= 32768 ? pattern - 65536 : pattern)};
  }
  // The digits cannot be empty here, since an empty string has the value 0 and was handled above.
  // from_chars in hex format takes them without a prefix and rounds once.
  const std::string hex = s.radix == 16 ? digits : octal_as_hex(digits);
  float value = 0.0f;
  const auto result =
      std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
  if (result.ec != std::errc() || std::isinf(value)) return {true, 0.0f};
  return {false, value};
}

Conversion convert_decimal(const Scanned& s) {
  std::string digits = strip_leading_zeros(s.digits);
  // Must come before the loop, as back() needs a non-empty string. The first digit is then not
  // zero, so the loop always stops.
  if (digits.empty()) return {false, 0.0f};
  long long exponent = s.exponent;
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  // The value lies in [10^(order-1), 10^order).
  const long long order = static_cast<long long>(digits.size()) + exponent;
  // "1993" has order 4. The largest single has order 39 and the smallest above zero has order -44,
  // so values outside these wider limits are settled without conversion, and from_chars decides
  // the close cases.
  if (order > 40) return {true, 0.0f};
  if (order < -60) return {false, 0.0f};
  std::string text = digits;
  text += 'e';
  text += std::to_string(exponent);
  float value = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same code; the order tells them apart.
    // 1e39 has order 40 and overflows, while 1e-50 has order -49 and becomes 0.
    if (order > 0) return {true, 0.0f};
    return {false, 0.0f};  // an underflow is no failure: the nearest value is 0
  }
  if (result.ec != std::errc() || std::isinf(value)) return {true, 0.0f};
  return {false, s.negative ? -value : value};
}

}  // namespace

NumberField read_number_field(std::string_view line, std::size_t start) {
  const std::size_t i = skip_blanks(line, start);
  const Scanned s =
      (i < line.size() && line[i] == '&') ? scan_base(line, i) : scan_decimal(line, i);
  NumberField field;
  field.end = s.end;
  const Conversion conversion = s.base ? convert_base(s) : convert_decimal(s);

  if (field.end < line.size()) {
    const char mark = line[field.end];
    if (mark == '!' || mark == '#') {
      ++field.end;
    } else if (mark == '%' || mark == '&') {
      ++field.end;
      const long long low = mark == '%' ? -32768LL : -2147483648LL;
      const long long high = mark == '%' ? 32767LL : 2147483647LL;
      std::optional<long long> whole;
      // A point or an exponent rules out an integer mark even when the value is whole, so "12.0%"
      // and "1e2%" are mismatches.
      if (!s.point_or_exponent) whole = whole_value(s);
      // A base number is checked by the value it stands for: "&HFFFF%" is -1.
      if (s.base && whole && *whole >= 32768 && *whole < 65536) *whole -= 65536;
      if (!whole || *whole < low || *whole > high) {
        field.outcome = EntryOutcome::type_mismatch;
        return field;
      }
    }
  }
  // Tested after the mark, so "1e39%" is a type mismatch while "1e39!" is an overflow.
  if (conversion.overflow) {
    field.outcome = EntryOutcome::overflow;
    return field;
  }
  field.value = conversion.value;
  return field;
}

TextField read_text_field(std::string_view line, std::size_t start) {
  std::size_t i = skip_blanks(line, start);
  TextField field;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // An unclosed quote takes the rest of the line, commas and trailing blanks included.
    if (close == std::string_view::npos) {
      field.value = std::string(line.substr(i + 1));
      field.end = line.size();
    } else {
      field.value = std::string(line.substr(i + 1, close - i - 1));
      field.end = close + 1;
    }
    return field;
  }
  // Without an opening quote, a later quote is an ordinary character and only a comma ends the
  // text.
  std::size_t comma = line.find(',', i);
  if (comma == std::string_view::npos) comma = line.size();
  std::string_view value = line.substr(i, comma - i);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  field.value = std::string(value);
  field.end = comma;
  return field;
}

EntryReading read_entry(std::string_view line, std::span<const FieldKind> kinds) {
  EntryReading reading;
  std::size_t i = 0;
  // With no targets only a blank line is accepted. Each plain {} returned here means redo, the
  // default outcome.
  if (kinds.empty() && skip_blanks(line, 0) != line.size()) return {};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == FieldKind::number) {
      const NumberField field = read_number_field(line, i);
      // A fresh result is returned, so values already read from earlier fields are dropped.
      if (field.outcome != EntryOutcome::accepted) return {field.outcome, {}};
      reading.values.emplace_back(field.value);
      i = field.end;
    } else {
      TextField field = read_text_field(line, i);
      reading.values.emplace_back(std::move(field.value));
      i = field.end;
    }
    i = skip_blanks(line, i);
    const bool last = k + 1 == kinds.size();
    // In "1,2" the first field stops at index 1, on the comma, and the next starts at 2. The last
    // field must instead reach the end of the line.
    if (last ? i != line.size() : (i >= line.size() || line[i] != ',')) return {};
    if (!last) ++i;
  }
  reading.outcome = EntryOutcome::accepted;
  return reading;
}

}  // namespace console
