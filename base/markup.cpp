/*
 * Escapes text in a single pass over the input, so the ampersands it writes are not escaped again.
 */
#include "base/markup.h"

namespace base {

void append_markup_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes of multi-byte UTF-8 characters are 0x80 or above and so match no case.
        out += c;
    }
  }
}

}  // namespace base
