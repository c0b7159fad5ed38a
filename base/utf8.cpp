/*
 * Decodes UTF-8 one character at a time and finds the first malformed sequence in a text. The
 * search skips ASCII itself and hands the rest, from each other byte on, to the decoder, whose
 * length says how far to advance.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace base {

Utf8Char decode_utf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {1, lead, false};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  // C0 and C1 could begin only overlong forms, and 80 to BF are continuation bytes, so none of
  // them can lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {1, std::nullopt, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= text.size()) return {k, std::nullopt, true};
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return {k, std::nullopt, false};
    value = (value << 6) | (next & 0x3F);
  }
  // The bytes ED A0 80 pass the loop but give 0xD800, a surrogate, so all three are reported as
  // one malformed sequence.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {length, std::nullopt, false};
  }
  return {length, value, false};
}

std::optional<std::size_t> utf8_error(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Most text is ASCII: eight bytes at a time while none has its high bit.
    while (text.size() - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      at += 8;
    }
    if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    // The eight-byte steps can land exactly on the end, and the decoder must not get an empty
    // text.
    if (at == text.size()) break;
    const Utf8Char c = decode_utf8(text.substr(at));
    if (!c.value) return at;
    at += c.length;
  }
  return std::nullopt;
}

}  // namespace base
