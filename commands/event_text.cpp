#include "commands/event_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/cp437.h"
#include "base/cp437_text.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "dates/month_names.h"
#include "interchange/transliteration.h"

namespace commands {

namespace {

// Each name in a slot of 16 bytes, so that writing one is a fixed copy.
constexpr auto kMonthSlots = [] {
  std::array<std::array<char, 16>, 12> slots{};
  for (std::size_t m = 0; m < 12; ++m) {
    std::copy(dates::kMonthNames[m].begin(), dates::kMonthNames[m].end(), slots[m].begin());
  }
  return slots;
}();

std::string scalar_name(char32_t c) {
  std::string glyph;
  base::append_utf8(glyph, c);
  const std::string name = "'" + base::quoted(glyph);
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "' (U+%04X)", static_cast<unsigned>(c));
  return name + code.data();
}

// True when all eight bytes of `word` are printable ASCII (0x20 to 0x7E).
bool printable_ascii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const std::uint64_t below_blank = (word - 0x20 * kOnes) & ~word;
  const std::uint64_t del = word ^ (0x7F * kOnes);
  const std::uint64_t is_del = (del - kOnes) & ~del;
  return ((word | below_blank | is_del) & kHigh) == 0;
}

void put_glyphs(LineWriter& line, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Printable ASCII is its own UTF-8: copy each run of it in one piece.
    std::size_t end = at;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) - 0x20u < 0x5Fu) ++end;
    line.put(bytes.substr(at, end - at));
    if (end == bytes.size()) break;
    const auto code = static_cast<unsigned char>(bytes[end]);
    const base::Utf8Glyph& glyph = base::cp437_utf8(code);
    line.put_fixed(std::span(glyph.bytes), glyph.size);
    at = end + 1;
  }
}

}  // namespace

void put_cp437_as_utf8(LineWriter& line, std::string_view bytes) {
  std::size_t words = 0;
  while (words + 8 <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + words, 8);
    if (!printable_ascii(word)) break;
    words += 8;
  }
  std::size_t at = words;
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) - 0x20u < 0x5Fu) ++at;
  if (at == bytes.size()) {
    // The usual description: plain ASCII, copied in one piece.
    if (bytes.size() <= eventfile::kDescriptionSize) {
      std::array<char, eventfile::kDescriptionSize> field;
      std::memcpy(field.data(), bytes.data(), bytes.size());
      line.put_fixed(std::span<const char, eventfile::kDescriptionSize>(field), bytes.size());
    } else {
      line.put(bytes);
    }
    return;
  }
  put_glyphs(line, bytes);
}

std::string_view trimmed_description(const eventfile::EventRecord& record) {
  const auto* bytes = reinterpret_cast<const char*>(record.description.data());
  std::size_t length = record.description.size();
  // Most descriptions end in many blanks: look eight bytes at a time from the end. A byte is
  // a blank or a zero exactly when nothing of it is left without the blank's bit, so the
  // last byte kept is the highest one left, found without a loop over the bytes.
  constexpr std::uint64_t kAllButBlankBits = ~std::uint64_t{0x2020202020202020u};
  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  while (length >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + length - 8, 8);
    if (const std::uint64_t kept = word & kAllButBlankBits; kept != 0) {
      const int last =
          kLittleEndian ? (63 - std::countl_zero(kept)) / 8 : 7 - std::countr_zero(kept) / 8;
      return {bytes, length - 8 + static_cast<std::size_t>(last) + 1};
    }
    length -= 8;
  }
  while (length > 0 && (bytes[length - 1] & ~0x20) == 0) --length;
  return {bytes, length};
}

namespace {

std::span<const char, eventfile::kDescriptionSize> description_field_chars(
    const eventfile::EventRecord& record) {
  return std::span<const char, eventfile::kDescriptionSize>(
      reinterpret_cast<const char*>(record.description.data()), eventfile::kDescriptionSize);
}

}  // namespace

void put_description(LineWriter& line, const eventfile::EventRecord& record) {
  const std::string_view trimmed = trimmed_description(record);
  // A field of printable ASCII alone, the usual one, is its own UTF-8: all 50 bytes are
  // moved at once and the line ends where the trimmed text does. Shifted down by a blank,
  // printable bytes are exactly those below 0x5F, so one maximum over the field (a few
  // vector steps) tells.
  std::uint8_t highest = 0;
  for (const std::uint8_t byte : record.description) {
    highest = std::max(highest, static_cast<std::uint8_t>(byte - 0x20));
  }
  if (highest < 0x5F) {
    line.put_fixed(description_field_chars(record), trimmed.size());
  } else {
    put_cp437_as_utf8(line, trimmed);
  }
}

std::string description_utf8(const eventfile::EventRecord& record) {
  return line_text([&](LineWriter& line) { put_description(line, record); });
}

std::optional<std::string> utf8_to_cp437(std::string_view text, std::string& error) {
  if (base::utf8_error(text)) {
    error = "is not valid UTF-8";
    return std::nullopt;
  }
  base::Cp437Text bytes = base::to_cp437(text, base::Unmapped::refuse);
  if (bytes.refused) {
    // Decomposed letters (u and U+0308, as some systems type them) are the set's ü.
    std::string why;
    const std::optional<std::string> composed = interchange::composed_utf8(text, why);
    if (composed) bytes = base::to_cp437(*composed, base::Unmapped::refuse);
    if (!composed) {
      error = "holds " + scalar_name(*bytes.refused) +
              ", which the event file's character set lacks, and cannot be composed: " + why;
      return std::nullopt;
    }
  }
  if (bytes.refused) {
    error = "holds " + scalar_name(*bytes.refused) + ", which the event file's character set lacks";
    return std::nullopt;
  }
  return std::move(bytes.bytes);
}

void put_list_date(LineWriter& line, const eventfile::EventRecord& record) {
  // The screen prints each number with a sign place (blank or '-') before it and a blank
  // after; of that text the outer blanks are left out.
  const auto number = [&](int value, bool first) {
    if (value < 0) {
      line.put('-');
    } else if (!first) {
      line.put(' ');
    }
    line.put_number(value < 0 ? -static_cast<std::int64_t>(value) : value);
  };
  const bool named = record.month >= 1 && record.month <= 12;
  if (named && record.day >= 0 && record.day <= 31) {
    // Every real date's "January 5" made once: a large file repeats them all the time.
    struct MonthDays {
      std::array<std::array<char, 16>, 12 * 32> text{};
      std::array<std::uint8_t, 12 * 32> length{};
    };
    static const MonthDays month_days = [] {
      MonthDays table;
      for (int month = 1; month <= 12; ++month) {
        for (int day = 0; day <= 31; ++day) {
          const std::string text =
              std::string(dates::kMonthNames[month - 1]).append(" ").append(std::to_string(day));
          const std::size_t at = static_cast<std::size_t>((month - 1) * 32 + day);
          std::copy(text.begin(), text.end(), table.text[at].begin());
          table.length[at] = static_cast<std::uint8_t>(text.size());
        }
      }
      return table;
    }();
    const std::size_t at = static_cast<std::size_t>((record.month - 1) * 32 + record.day);
    line.put_fixed(std::span(month_days.text[at]), month_days.length[at]);
  } else {
    if (named) {
      const std::size_t m = static_cast<std::size_t>(record.month - 1);
      line.put_fixed(std::span(kMonthSlots[m]), dates::kMonthNames[m].size());
    }
    number(record.day, !named);
  }
  if (record.year != 0) {
    line.put(' ');
    number(record.year, false);
  }
}

}  // namespace commands
