#include "interchange/transliteration.h"

#include <memory>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"
#include "interchange/ical_library.h"

namespace interchange {

namespace {

// ASCII is left to base::to_cp437 (its control codes become blanks or "?"): a tab is no
// reason to load ICU.
bool lacking(char32_t c) { return c >= 0x80 && !base::cp437_code(c); }

// Code page 437 holds a few Greek letters (α, π, Σ...): kept alone, as in "π day", but a word
// that also needs others goes to Latin whole, so "Παπαδόπουλος" does not come out half Greek.
bool greek(char32_t c) { return c >= 0x0370 && c <= 0x03FF; }

struct Char {
  std::string_view bytes;
  char32_t value;
  bool lacking;
};

std::vector<Char> decoded(std::string_view utf8) {
  std::vector<Char> chars;
  for (std::size_t at = 0; at < utf8.size();) {
    const base::Utf8Char d = base::decode_utf8(utf8.substr(at));
    const char32_t c = d.value.value_or(U'\uFFFD');
    chars.push_back({utf8.substr(at, d.length), c, lacking(c)});
    at += d.length;
  }
  for (std::size_t first = 0; first < chars.size();) {
    std::size_t end = first;
    bool any = false;
    for (; end < chars.size() && greek(chars[end].value); ++end) {
      if (chars[end].lacking) any = true;
    }
    for (std::size_t i = first; i < end; ++i) chars[i].lacking = any;
    first = end == first ? first + 1 : end;
  }
  return chars;
}

std::optional<std::string> latin(std::string_view run) {
  if (!ical_module_error().empty()) return std::nullopt;
  const kalendro_ical_calls& calls = ical_module();
  const std::unique_ptr<char, void (*)(char*)> text(calls.latin(run.data(), run.size()),
                                                    calls.free_text);
  if (text == nullptr) return std::nullopt;
  return std::string(text.get());
}

}  // namespace

base::Cp437Text transliterated_cp437(std::string_view utf8) {
  const std::vector<Char> chars = decoded(utf8);
  std::string mixed;
  bool changed = false;
  for (std::size_t at = 0; at < chars.size();) {
    if (!chars[at].lacking) {
      mixed.append(chars[at++].bytes);
      continue;
    }
    std::string run;
    while (at < chars.size() && chars[at].lacking) run.append(chars[at++].bytes);
    if (const std::optional<std::string> written = latin(run)) {
      mixed += *written;
      changed = true;
    } else {
      mixed += run;
    }
  }
  base::Cp437Text text = base::to_cp437(mixed, base::Unmapped::nearest);
  text.changed = text.changed || changed;
  return text;
}

}  // namespace interchange
