// Reading the comma-separated fields of a typed entry into numbers and texts. Pure: bad
// input is a result (redo, or a conversion failure to show), never an exception. A number
// becomes the single-precision value nearest to what was typed, rounded once from the
// exact decimal (or base) digits.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console {

enum class FieldKind { number, text };

// Why an entry was refused, or that it was accepted.
enum class EntryOutcome {
  accepted,
  redo,           // a field or delimiter that does not fit: "Redo from start" alone
  overflow,       // a number beyond single precision
  type_mismatch,  // a "%" or "&" mark the number does not fit
};

struct NumberField {
  EntryOutcome outcome = EntryOutcome::accepted;  // accepted, overflow or type_mismatch
  float value = 0.0f;
  std::size_t end = 0;  // just past the number and its type mark
};

struct TextField {
  std::string value;
  std::size_t end = 0;  // at the delimiter: past a closing quote, or at the comma
};

// One field starting at `start` (leading blanks are skipped here).
NumberField read_number_field(std::string_view line, std::size_t start);
TextField read_text_field(std::string_view line, std::size_t start);

using FieldValue = std::variant<float, std::string>;

struct EntryReading {
  EntryOutcome outcome = EntryOutcome::redo;
  std::vector<FieldValue> values;  // one per kind, only when accepted
};

// The whole line against the targets' kinds, in order: fields separated by commas, the
// last one followed by nothing but blanks.
EntryReading read_entry(std::string_view line, std::span<const FieldKind> kinds);

}  // namespace console
