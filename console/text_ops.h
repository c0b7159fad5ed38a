// Operations on entered texts. A text's length counts bytes and equality is exact (length,
// characters and case), as std::string has them.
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
