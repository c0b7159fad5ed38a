#include "interchange/transliteration.h"

#include <memory>

#include "base/cp437.h"
#include "base/cp437_text.h"
#include "base/utf8.h"
#include "interchange/ical_library.h"

namespace interchange {

namespace {

// A run the module writes at once; a longer one goes in pieces, so that ICU, which holds
// some 32 bytes a character, holds little of a long text.
constexpr std::size_t kRunBytes = 4096;

// The glyphs of the codes the screen acts on count as held: their likeness is base's.
bool lacking(char32_t c) { return c >= 0x80 && !base::cp437_code(c); }

// Code page 437 holds a few Greek letters (α, π, Σ...): kept alone, as in "π day", but a word
// that also needs others goes to Latin whole, so "Παπαδόπουλος" does not come out half Greek.
bool greek(char32_t c) { return c >= 0x0370 && c <= 0x03FF; }

// Letters, marks and signs that Latin-ASCII alone writes as the whole transform does.
bool latin_script(char32_t c) {
  return c < 0x0370 || (c >= 0x1D00 && c <= 0x1EFF) || (c >= 0x2000 && c <= 0x218F) ||
         (c >= 0x2C60 && c <= 0x2C7F) || (c >= 0xA720 && c <= 0xA7FF) ||
         (c >= 0xFB00 && c <= 0xFB06);
}

struct Char {
  char32_t value;
  std::size_t length;
};

Char char_at(std::string_view text, std::size_t at) {
  const base::Utf8Char d = base::decode_utf8(text.substr(at));
  return {d.value.value_or(U'\uFFFD'), d.length};
}

// Where the Greek letters that end text[0, at) begin, no earlier than `from`.
std::size_t greek_start(std::string_view text, std::size_t from, std::size_t at) {
  // Greek is two bytes a letter in UTF-8.
  while (at >= from + 2 && greek(char_at(text, at - 2).value)) at -= 2;
  return at;
}

// The end of the Greek word at `at`, and whether the set lacks any of its letters.
std::size_t greek_end(std::string_view text, std::size_t at, bool& any_lacking) {
  for (Char c; at < text.size() && greek((c = char_at(text, at)).value); at += c.length) {
    any_lacking = any_lacking || lacking(c.value);
  }
  return at;
}

// The end of the run of characters to transliterate that starts at `at`, and whether all
// of them are Latin-ASCII's.
std::size_t run_end(std::string_view text, std::size_t at, bool& latin) {
  latin = true;
  bool in_greek_word = false;  // the run holds the Greek word it stands in
  while (at < text.size()) {
    const Char c = char_at(text, at);
    if (greek(c.value)) {
      bool any = in_greek_word;
      const std::size_t end = greek_end(text, at, any);
      if (!any) break;
      latin = false;
      at = end;
      in_greek_word = true;
      continue;
    }
    in_greek_word = false;
    if (!lacking(c.value)) break;
    latin = latin && latin_script(c.value);
    at += c.length;
  }
  return at;
}

std::optional<std::string> from_module(char* (*call)(const char*, std::size_t),
                                       std::string_view text) {
  const std::unique_ptr<char, void (*)(char*)> out(call(text.data(), text.size()),
                                                   ical_module().free_text);
  if (out == nullptr) return std::nullopt;
  return std::string(out.get());
}

// The start of the last character that begins before `at`.
std::size_t char_boundary(std::string_view text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// Appends the Latin form of `run`, in pieces; false when the module fails.
bool append_latin(std::string_view run, bool latin, base::Cp437Text& text) {
  const kalendro_ical_calls& calls = ical_module();
  while (!run.empty()) {
    const std::size_t size = run.size() <= kRunBytes ? run.size() : char_boundary(run, kRunBytes);
    const std::optional<std::string> written =
        from_module(latin ? calls.latin_ascii : calls.latin, run.substr(0, size));
    if (!written) return false;
    const base::Cp437Text piece = base::to_cp437(*written, base::Unmapped::nearest);
    text.bytes += piece.bytes;
    run.remove_prefix(size);
  }
  text.changed = true;
  return true;
}

Transliterated written(base::Cp437Text text) {
  Transliterated out;
  static_cast<base::Cp437Text&>(out) = std::move(text);
  return out;
}

Transliterated failed(std::string why) {
  Transliterated out;
  out.error = std::move(why);
  return out;
}

}  // namespace

std::optional<std::string> composed_utf8(std::string_view utf8, std::string& error) {
  bool composed = true;
  for (std::size_t at = 0; at < utf8.size() && composed;) {
    // A lead byte below 0xCC starts a character below U+0300, none of which composes with
    // the one before it.
    if (static_cast<unsigned char>(utf8[at]) < 0xCC) {
      ++at;
      continue;
    }
    const Char c = char_at(utf8, at);
    composed = !lacking(c.value);
    at += c.length;
  }
  if (composed) return std::string(utf8);
  error = transliteration_module_error();
  if (!error.empty()) return std::nullopt;
  std::optional<std::string> out = from_module(ical_module().composed, utf8);
  if (!out) error = "composing its letters ran out of memory";
  return out;
}

Transliterated transliterated_cp437(std::string_view utf8, std::size_t keep) {
  base::Cp437Text text;
  const std::size_t held = base::append_cp437(utf8, text);
  if (held == utf8.size()) return written(std::move(text));
  std::string error;
  const std::optional<std::string> composed = composed_utf8(utf8, error);
  if (!composed) return failed(error);
  const std::string_view all = *composed;
  text = {};
  for (std::size_t at = 0; at < all.size();) {
    if (text.bytes.size() > keep) {
      text.changed =
          text.changed || base::to_cp437(all.substr(at), base::Unmapped::nearest).changed;
      break;
    }
    const std::size_t from = at;
    at += base::append_cp437(all.substr(at), text);
    if (at == all.size()) break;
    const Char c = char_at(all, at);
    if (!lacking(c.value) && !greek(c.value)) {
      // A glyph of a code the screen acts on: base's likeness.
      const base::Cp437Text like =
          base::to_cp437(all.substr(at, c.length), base::Unmapped::nearest);
      text.bytes += like.bytes;
      text.changed = true;
      at += c.length;
      continue;
    }
    if (greek(c.value)) {
      // The held Greek letters before it were written one byte each: their word goes whole.
      const std::size_t start = greek_start(all, from, at);
      text.bytes.resize(text.bytes.size() - (at - start) / 2);
      at = start;
    }
    bool latin = true;
    const std::size_t end = run_end(all, at, latin);
    if (!transliteration_module_error().empty()) return failed(transliteration_module_error());
    if (!append_latin(all.substr(at, end - at), latin, text)) {
      return failed("writing it in Latin letters ran out of memory");
    }
    at = end;
  }
  return written(std::move(text));
}

}  // namespace interchange
