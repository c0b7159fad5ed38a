#include "commands/event_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "console/cp437.h"

namespace commands {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Each code's glyph in UTF-8, made once: the listing of a large file converts every byte.
struct Utf8Glyphs {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
  Utf8Glyphs() {
    for (int code = 0; code < 256; ++code) {
      std::string glyph;
      console::append_utf8(glyph, console::cp437_glyph(static_cast<std::uint8_t>(code)));
      std::copy(glyph.begin(), glyph.end(), bytes[code].begin());
      length[code] = static_cast<std::uint8_t>(glyph.size());
    }
  }
};

const Utf8Glyphs& utf8_glyphs() {
  static const Utf8Glyphs glyphs;
  return glyphs;
}

// The code whose glyph is `c`. Code 0 looks like a blank but is no character of a text.
std::optional<std::uint8_t> code_of(char32_t c) {
  static const auto table = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 255> pairs{};
    for (int code = 1; code < 256; ++code) {
      pairs[code - 1] = {console::cp437_glyph(static_cast<std::uint8_t>(code)),
                         static_cast<std::uint8_t>(code)};
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  const auto it = std::lower_bound(table.begin(), table.end(), std::pair{c, std::uint8_t{0}});
  if (it == table.end() || it->first != c) return std::nullopt;
  return it->second;
}

// The next scalar value of UTF-8 `text` from `at`, advancing `at`; nullopt if malformed.
std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    value = lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    extra = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3, value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return std::nullopt;
  }
  at += static_cast<std::size_t>(extra) + 1;
  return value;
}

std::string scalar_name(char32_t c) {
  std::string name = "'";
  console::append_utf8(name, c);
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "' (U+%04X)", static_cast<unsigned>(c));
  return name + code.data();
}

}  // namespace

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
  const Utf8Glyphs& glyphs = utf8_glyphs();
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) {
      out += c;
    } else {
      out.append(glyphs.bytes[code].data(), glyphs.length[code]);
    }
  }
}

std::string_view trimmed_description(const eventfile::EventRecord& record) {
  std::size_t length = record.description.size();
  while (length > 0 &&
         (record.description[length - 1] == ' ' || record.description[length - 1] == 0)) {
    --length;
  }
  return {reinterpret_cast<const char*>(record.description.data()), length};
}

std::string description_utf8(const eventfile::EventRecord& record) {
  std::string out;
  append_cp437_as_utf8(out, trimmed_description(record));
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view text, std::string& error) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = next_scalar(text, at);
    if (!c) {
      error = "is not valid UTF-8";
      return std::nullopt;
    }
    const std::optional<std::uint8_t> code = code_of(*c);
    if (!code) {
      error = "holds " + scalar_name(*c) + ", which the event file's character set lacks";
      return std::nullopt;
    }
    bytes += static_cast<char>(*code);
  }
  return bytes;
}

std::string_view month_name(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string_view(" ");
}

std::string list_date_text(const eventfile::EventRecord& record) {
  // The screen prints each number with a sign place (blank or '-') before it and a blank after.
  const auto number = [](int value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
  };
  std::string text(month_name(record.month));
  text += number(record.day);
  if (record.year != 0) text += number(record.year);
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace commands
