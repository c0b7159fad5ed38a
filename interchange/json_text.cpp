/*
 * The constructor has the library serialize each glyph once and keeps the bytes between the
 * quotes; after that append only looks up and copies.
 */
#include "interchange/json_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/cp437.h"

namespace interchange {

JsonText::JsonText() {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const std::string quoted = nlohmann::json(std::string(base::cp437_utf8(c).text())).dump();
    // dump() puts the text in quotes: code 34 gives four bytes, and the two in the middle, a
    // backslash and a quote, are kept.
    const std::string_view inside = std::string_view(quoted).substr(1, quoted.size() - 2);
    Escape& escape = escapes_[c];
    if (inside.size() > escape.bytes.size()) throw std::logic_error("a JSON escape past 8 bytes");
    std::copy(inside.begin(), inside.end(), escape.bytes.begin());
    escape.size = static_cast<std::uint8_t>(inside.size());
    // One byte is not enough, it must equal the code: only then does copying the input give its
    // escape.
    plain_[c] = inside.size() == 1 && static_cast<std::uint8_t>(inside[0]) == c;
  }
}

const JsonText& JsonText::table() {
  static const JsonText made;
  return made;
}

void JsonText::append(std::string_view cp437, std::string& out) const {
  for (const char byte : cp437) {
    const Escape& escape = of(static_cast<std::uint8_t>(byte));
    out.append(escape.bytes.data(), escape.size);
  }
}

}  // namespace interchange
