/*
 * Stateless helpers that convert, repair and compare text, none calling another; those that make
 * text build a new string and leave their input as it was.
 */
#include "interchange/text.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/cp437.h"
#include "base/utf8.h"

namespace interchange {

std::string description_utf8(std::string_view cp437) {
  // Trimmed while still one byte a character; blanks and zeros before the last other byte stay,
  // and all-blank input gives an empty string.
  std::size_t end = cp437.size();
  while (end > 0 && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
  return base::cp437_to_utf8(cp437.substr(0, end));
}

std::string replace_invalid_utf8(std::string_view text, bool& replaced) {
  std::string out;
  // Each pass copies the good text before the fault, then drops both from the view: "a\xFFb" gives
  // "a", U+FFFD, and "b" after the loop. `replaced` is never cleared here, so the caller sets it
  // false first.
  while (const auto bad = base::utf8_error(text)) {
    out.append(text.substr(0, *bad)).append("\xEF\xBF\xBD");
    text.remove_prefix(*bad + base::decode_utf8(text.substr(*bad)).length);
    replaced = true;
  }
  return out.append(text);
}

std::string latin1_to_utf8(std::string_view text, bool windows_1252) {
  // Windows-1252's printable characters at 0x80-0x9F; the five holes read as "?".
  static constexpr std::array<char32_t, 32> kWindows = {
      0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, '?',    0x017D, '?',    '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178};
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    // Byte 0x80 becomes U+20AC with `windows_1252`, else "?"; bytes from 0xA0 are their own code
    // points.
    if (c >= 0x80 && c < 0xA0) cp = windows_1252 ? kWindows[c - 0x80] : U'?';
    base::append_utf8(out, cp);
  }
  return out;
}

bool csv_text_marked(std::string_view field) {
  // Skips every leading apostrophe, so "=1", "'=1" and "''=1" are all marked; an empty field is
  // not.
  const std::size_t first = field.find_first_not_of('\'');
  return first != std::string_view::npos &&
         std::string_view("=+-@").find(field[first]) != std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  // Sizes go first: std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace interchange
