// quoted() under libFuzzer: whatever the bytes, the result is UTF-8 without a control
// character and within the limit; and a value that was not cut reads back from its escapes
// to the very bytes given, so no two values are shown alike.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "base/utf8.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  std::abort();
}

// The bytes behind an escaped text: \\ \a \b \t \n \v \f \r \e, \xhh a byte, \uhhhh a
// character in UTF-8.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    require(i + 1 < text.size());
    const char kind = text[++i];
    const std::string_view letters = "\\abtnvfre";
    static constexpr char kBytes[] = {'\\', 7, 8, 9, 10, 11, 12, 13, 27};
    if (const std::size_t at = letters.find(kind); at != std::string_view::npos) {
      out += kBytes[at];
      continue;
    }
    require(kind == 'x' || kind == 'u');
    const std::size_t digits = kind == 'x' ? 2 : 4;
    require(i + digits < text.size());
    unsigned value = 0;
    for (std::size_t k = 1; k <= digits; ++k) value = value * 16 + hex_digit(text[i + k]);
    i += digits;
    if (kind == 'x') {
      out += static_cast<char>(value);
    } else {
      require(value >= 0x80);
      if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const std::string shown = base::quoted(value);
  require(shown.size() <= base::kQuotedLimit);
  for (std::size_t at = 0; at < shown.size();) {
    const base::Utf8Char c = base::decode_utf8(std::string_view(shown).substr(at));
    require(c.value && *c.value >= 0x20 && !(*c.value >= 0x7F && *c.value <= 0x9F));
    at += c.length;
  }
  // A cut leaves less than an escape's length and the ellipsis unused: shorter, it was not cut.
  if (shown.size() + 10 <= base::kQuotedLimit) require(unescape(shown) == value);
  return 0;
}
