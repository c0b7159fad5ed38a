// The one UTF-8 decoder. A character is valid only in its shortest form, outside the
// surrogates and at most U+10FFFF. A malformed sequence ends where the break is, so the byte
// that broke it starts afresh; a sequence cut short by the end of the text says so, for a
// reader that may still receive the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace base {

struct Utf8Char {
  std::size_t length = 0;         // bytes taken from the front; at least 1 for a non-empty text
  std::optional<char32_t> value;  // unset when malformed
  bool cut_short = false;         // malformed only because the text ended inside it
};

// The character at the front of `text`, which must not be empty.
Utf8Char decode_utf8(std::string_view text);

// The byte offset of the first malformed sequence, or nothing when `text` is valid UTF-8.
std::optional<std::size_t> utf8_error(std::string_view text);

}  // namespace base
