#include "base/quote.h"

#include "base/utf8.h"

namespace base {
namespace {

// A backslash, `kind` (x or u) and `digits` hexadecimal digits of `value`.
std::string hex_escape(char kind, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = {'\\', kind};
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  return out;
}

// Printable characters that a terminal still acts on: they reorder the text around them
// (and so can hide what a line says) or break it.
bool layout_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The escape for the character at the front of `rest`, or empty when it stands as itself.
std::string escape_of(std::string_view rest, std::size_t& length) {
  const Utf8Char c = decode_utf8(rest);
  length = c.length;
  if (!c.value) {
    length = 1;  // each byte of a broken sequence on its own: the next may start a character
    return hex_escape('x', static_cast<unsigned char>(rest[0]), 2);
  }
  const char32_t v = *c.value;
  switch (v) {
    case '\\':
      return "\\\\";
    case 0x07:
      return "\\a";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0B:
      return "\\v";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    case 0x1B:
      return "\\e";
    default:
      break;
  }
  if (v < 0x20 || v == 0x7F) return hex_escape('x', static_cast<unsigned>(v), 2);
  if ((v >= 0x80 && v <= 0x9F) || layout_control(v)) {
    return hex_escape('u', static_cast<unsigned>(v), 4);
  }
  return {};
}

}  // namespace

std::string quoted(std::string_view value) {
  static constexpr std::string_view kEllipsis = "...";
  std::string out;
  std::size_t cut = 0;  // the longest whole-piece prefix that leaves room for the ellipsis
  for (std::size_t at = 0; at < value.size();) {
    std::size_t length = 0;
    const std::string escape = escape_of(value.substr(at), length);
    out.append(escape.empty() ? value.substr(at, length) : std::string_view(escape));
    at += length;
    if (out.size() > kQuotedLimit) return out.erase(cut).append(kEllipsis);
    if (out.size() + kEllipsis.size() <= kQuotedLimit) cut = out.size();
  }
  return out;
}

}  // namespace base
