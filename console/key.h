// A key as the PC keyboard gives it: a character code 0-255, or an extended key that carries
// a scan code (console/scan_codes.h). Its text form, one byte or a zero byte and the scan
// code, is how scripts and tests write keys down.
#pragma once

#include <cstdint>
#include <string>

namespace console {

struct Key {
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  bool extended = false;

  static constexpr Key character(std::uint8_t c) { return {c, false}; }
  static constexpr Key scan_code(std::uint8_t s) { return {s, true}; }
  friend bool operator==(Key, Key) = default;

  std::string text() const {
    return extended ? std::string{'\0', static_cast<char>(code)}
                    : std::string(1, static_cast<char>(code));
  }
};

}  // namespace console
