// The text operations the screens apply to entered texts. Equality is exact (length,
// characters and case) and the length counts bytes, so std::string's own == and size()
// serve; only the left part needs a helper, since it must accept n past the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The first n characters, or the whole text when it is shorter.
inline std::string left_part(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, n));
}

}  // namespace console
