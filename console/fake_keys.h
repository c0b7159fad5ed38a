// Keys written down as their texts, as the tests and the scripted keyboard write them: one
// byte for a character code, a zero byte and the scan code for an extended key (the form
// Key::text gives).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key.h"

namespace console {

// Nothing for a text that is no key.
inline std::optional<Key> key_from_text(std::string_view text) {
  if (text.size() == 1) return Key::character(static_cast<std::uint8_t>(text[0]));
  if (text.size() == 2 && text[0] == '\0')
    return Key::scan_code(static_cast<std::uint8_t>(text[1]));
  return std::nullopt;
}

// The key text of an extended key.
inline std::string extended_key(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace console
