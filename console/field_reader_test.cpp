/*
 * Checks the entry reader with tables of typed lines and the outcome and values each must give.
 * Most cases go through read_entry, so they also cover what may follow a field, not just the field
 * itself. The last test calls the two field readers directly and pins the positions they return,
 * which read_entry relies on to find the next comma.
 */
#include "console/field_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace console {
namespace {

// Outcomes are compared by name, so that a failed check prints a word instead of a number. The
// last return serves a value outside the enumeration.
const char* outcome_name(EntryOutcome outcome) {
  switch (outcome) {
    case EntryOutcome::accepted:
      return "accepted";
    case EntryOutcome::redo:
      return "redo";
    case EntryOutcome::overflow:
      return "overflow";
    case EntryOutcome::type_mismatch:
      return "type mismatch";
  }
  return "?";
}

constexpr FieldKind kNumber[] = {FieldKind::number};
constexpr FieldKind kText[] = {FieldKind::text};

struct NumberCase {
  const char* line;
  EntryOutcome outcome;
  float value;  // when accepted
};

constexpr EntryOutcome kOk = EntryOutcome::accepted;
constexpr EntryOutcome kRedo = EntryOutcome::redo;
constexpr EntryOutcome kOverflow = EntryOutcome::overflow;
constexpr EntryOutcome kMismatch = EntryOutcome::type_mismatch;

void check_numbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("entry [") + c.line + "]");
    // Only one number is asked for, so whatever is left after it, even a comma, must turn the
    // outcome into redo.
    const EntryReading reading = read_entry(c.line, kNumber);
    EXPECT_STREQ(outcome_name(reading.outcome), outcome_name(c.outcome));
    if (reading.outcome == EntryOutcome::accepted && c.outcome == EntryOutcome::accepted) {
      // ASSERT leaves the function before the index below could run past the end; the cases after
      // it are then not checked.
      ASSERT_EQ(reading.values.size(), 1u);
      const float value = std::get<float>(reading.values[0]);
      // Exact comparison is intended: the rounding cases differ from their neighbours by a single
      // step of float. It does not tell -0 from 0.
      EXPECT_EQ(value, c.value) << "got " << value;
    } else {
      // A refused entry must carry no values.
      EXPECT_TRUE(reading.values.empty());
    }
  }
}

// A number without digits is 0, so an empty line, "+" and "." are all accepted. Blanks do not
// separate digits: "1 2" is 12, and "1e1 2" has the exponent 12. An exponent without digits counts
// as 0, so "1e-" is 1.
TEST(NumberField, DecimalForms) {
  check_numbers({
      {"", kOk, 0.0f},
      {"     ", kOk, 0.0f},
      {"12", kOk, 12.0f},
      {" 12 ", kOk, 12.0f},
      {"-3", kOk, -3.0f},
      {"+7", kOk, 7.0f},
      {"1.5", kOk, 1.5f},
      {".5", kOk, 0.5f},
      {"5.", kOk, 5.0f},
      {"1e3", kOk, 1000.0f},
      {"1D3", kOk, 1000.0f},
      {"1d3", kOk, 1000.0f},
      {"1E+2", kOk, 100.0f},
      {"25e-1", kOk, 2.5f},
      {"2D-1", kOk, 0.2f},
      {"1e", kOk, 1.0f},
      {"1e-", kOk, 1.0f},
      {"1 2", kOk, 12.0f},
      {"- 3", kOk, -3.0f},
      {"1 . 5", kOk, 1.5f},
      {"1 e 3", kOk, 1000.0f},
      {"1e - 2", kOk, 0.01f},
      {"1e1 2", kOk, 1e12f},
      {"+", kOk, 0.0f},
      {"-", kOk, 0.0f},
      {".", kOk, 0.0f},
      {"0000000000000000000000000000000000000000000000012", kOk, 12.0f},
      {"0.1", kOk, 0.1f},
      {"1993", kOk, 1993.0f},
  });
}

// These lines are refused for what is left over, not by the number scan. In "--3" the scan takes
// one sign, finds no digit and stops at the second sign; the value would be 0, but "-3" remains.
// "12!!" fails the same way, as only one type mark is taken.
TEST(NumberField, NotANumberIsAskedAgain) {
  check_numbers({
      {"abc", kRedo, 0},
      {"12abc", kRedo, 0},
      {"12,3", kRedo, 0},
      {"1.2.3", kRedo, 0},
      {"--3", kRedo, 0},
      {"+-3", kRedo, 0},
      {"12 a", kRedo, 0},
      {"\"12\"", kRedo, 0},
      {"1e3e3", kRedo, 0},
      {"12!!", kRedo, 0},
      {"12%%", kRedo, 0},
      {",", kRedo, 0},
  });
}

// The cases sit on both sides of each limit. 1e400 is refused by its order alone, while 1e39
// reaches the conversion. The very long exponents exercise the cap in the scan, and "0e99999"
// shows that zero digits win over any exponent. The long decimal strings would give the wrong
// neighbour if digits were cut off or rounded twice.
TEST(NumberField, SinglePrecisionRangeAndRounding) {
  check_numbers({
      {"1e39", kOverflow, 0},
      {"1e400", kOverflow, 0},
      {"-1e39", kOverflow, 0},
      {"1234567890123456789012345678901234567890", kOverflow, 0},
      {"1e99999999999999999999999", kOverflow, 0},
      {"1e38", kOk, 1e38f},
      {"3.4028234E38", kOk, FLT_MAX},
      // Just below the midpoint to the first value past the largest single.
      {"3.40282356779733E38", kOk, FLT_MAX},
      {"3.4028236E38", kOverflow, 0},
      // The exact midpoint between the largest single and 2^128 rounds to even, past the top;
      // one below it is the largest single, although in double precision it is the midpoint.
      {"340282356779733661637539395458142568448", kOverflow, 0},
      {"340282356779733661637539395458142568447", kOk, FLT_MAX},
      {"-340282356779733661637539395458142568448", kOverflow, 0},
      {"-3.4028235E38", kOk, -FLT_MAX},
      // Underflow is no failure.
      {"1e-50", kOk, 0.0f},
      {"-1e-99999999999", kOk, 0.0f},
      {"1.401298464324817E-45", kOk, std::nextafter(0.0f, 1.0f)},
      // Half the smallest single (2^-150 exactly) goes to 0, anything above it does not.
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
       "094181060791015625e-46",
       kOk, 0.0f},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
       "094181060791015626e-46",
       kOk, std::nextafter(0.0f, 1.0f)},
      {"0e99999", kOk, 0.0f},
      // Halfway between two singles goes to the even one.
      {"16777217", kOk, 16777216.0f},
      {"16777219", kOk, 16777220.0f},
      {"16777217.000001", kOk, 16777218.0f},
      // Just above halfway between 1 and the next single: rounding through double first
      // would land exactly on the midpoint and go down to 1.
      {"1.0000000596046447753906250000001", kOk, std::nextafter(1.0f, 2.0f)},
      {"1.0000000596046447753906249999999", kOk, 1.0f},
  });
}

// The sign changes at 16 bits: "&HFFFF" is -1 but "&H10000" is 65536, and octal 177777 and 200000
// are the same two values. In "& H1F" the blank ends the number before any digit. In "-&H1F" the
// decimal scan takes the sign, the '&' then passes as a type mark on 0, and "H1F" is left over.
TEST(NumberField, BaseForms) {
  check_numbers({
      {"&H1F", kOk, 31.0f},
      {"&h1f", kOk, 31.0f},
      {"  &H1F  ", kOk, 31.0f},
      {"&HFFFF", kOk, -1.0f},
      {"&H7FFF", kOk, 32767.0f},
      {"&H8000", kOk, -32768.0f},
      {"&H0000FFFF", kOk, -1.0f},
      {"&H10000", kOk, 65536.0f},
      {"&HFFFFFF", kOk, 16777215.0f},
      {"&O17", kOk, 15.0f},
      {"&o17", kOk, 15.0f},
      {"&17", kOk, 15.0f},
      {"&177777", kOk, -1.0f},
      {"&200000", kOk, 65536.0f},
      {"&H", kOk, 0.0f},
      {"&", kOk, 0.0f},
      {"&H1FFFFFF", kOk, 33554432.0f},  // 2^25 - 1 rounds up
      {"&HFFFFFF"
       "00000000000000000000000000",
       kOk, FLT_MAX},
      {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kOverflow, 0},  // 2^128 - 1 rounds past the top
      {"&3777777777777777777777777777777777777777777", kOverflow, 0},
      {"&8", kRedo, 0},
      {"&O8", kRedo, 0},
      {"&HG", kRedo, 0},
      {"& H1F", kRedo, 0},
      {"&H 1F", kRedo, 0},
      {"-&H1F", kRedo, 0},
  });
}

// Both ends of each integer range are tried with the first value beyond them. "&HFFFFFFFF&" is a
// mismatch because only 16-bit patterns turn negative; it stays 4294967295, above 2147483647. The
// number of 23 nines is too long for an exact integer value and so fits no integer mark. In "12%3"
// the mark fits, but the 3 after it is left over.
TEST(NumberField, TypeMarks) {
  check_numbers({
      {"12!", kOk, 12.0f},
      {"12#", kOk, 12.0f},
      {"1.5!", kOk, 1.5f},
      {"1e3#", kOk, 1000.0f},
      {"12 %", kOk, 12.0f},
      {"32767%", kOk, 32767.0f},
      {"-32768%", kOk, -32768.0f},
      {"32768%", kMismatch, 0},
      {"-32769%", kMismatch, 0},
      {"12.0%", kMismatch, 0},
      {"1e2%", kMismatch, 0},
      {"99999999999999999999999%", kMismatch, 0},
      {"2147483647&", kOk, 2147483647.0f},
      {"-2147483648&", kOk, -2147483648.0f},
      {"2147483648&", kMismatch, 0},
      {"1.5&", kMismatch, 0},
      {"&HFFFF%", kOk, -1.0f},
      {"&H10000%", kMismatch, 0},
      {"&H10000&", kOk, 65536.0f},
      {"&HFFFFFFFF&", kMismatch, 0},
      {"1e39!", kOverflow, 0},
      {"1e39%", kMismatch, 0},
      {"12%3", kRedo, 0},
  });
}

struct TextCase {
  const char* line;
  EntryOutcome outcome;
  const char* value;
};

// Quotes keep blanks and commas; without them, blanks at both ends are dropped and those inside
// stay. After a closing quote only blanks may follow, so "\"ab\" c" is refused at the c. A quote
// in the middle of a text, as in a"b, has no special meaning.
TEST(TextField, QuotesCommasAndBlanks) {
  const TextCase cases[] = {
      {"", kOk, ""},
      {"    ", kOk, ""},
      {"y", kOk, "y"},
      {" y ", kOk, "y"},
      {"\" y \"", kOk, " y "},
      {"  \" y \"  ", kOk, " y "},
      {"\"a,b\"", kOk, "a,b"},
      {"\"abc", kOk, "abc"},
      {"\"\"", kOk, ""},
      {"a\"b", kOk, "a\"b"},
      {"two  words ", kOk, "two  words"},
      {"12", kOk, "12"},
      {"a,b", kRedo, ""},
      {",", kRedo, ""},
      {"\"ab\"c", kRedo, ""},
      {"\"ab\" c", kRedo, ""},
      {"\"a\",", kRedo, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string("entry [") + c.line + "]");
    const EntryReading reading = read_entry(c.line, kText);
    EXPECT_STREQ(outcome_name(reading.outcome), outcome_name(c.outcome));
    if (reading.outcome == EntryOutcome::accepted) {
      ASSERT_EQ(reading.values.size(), 1u);
      // On a refusal only the outcome is compared, so the empty values in those rows are fillers.
      EXPECT_EQ(std::get<std::string>(reading.values[0]), c.value);
    }
  }
}

// Several targets: commas between the fields, nothing after the last; the first failure
// in reading order decides what is shown.
TEST(Entry, SeveralFields) {
  using K = FieldKind;
  struct Case {
    const char* line;
    std::vector<FieldKind> kinds;
    EntryOutcome outcome;
    std::vector<FieldValue> values;
  };
  // A lone comma gives two empty number fields, each 0, while an empty line fails because the
  // first field is not followed by a comma. "1e39x" is an overflow, since the conversion fails
  // before the leftover x is looked at. "x,1e39" is redo, as the first field stops at the x and
  // the second is never read.
  const Case cases[] = {
      {"1,2", {K::number, K::number}, kOk, {1.0f, 2.0f}},
      {" 1 , 2 ", {K::number, K::number}, kOk, {1.0f, 2.0f}},
      {",", {K::number, K::number}, kOk, {0.0f, 0.0f}},
      {"1", {K::number, K::number}, kRedo, {}},
      {"", {K::number, K::number}, kRedo, {}},
      {"1,2,3", {K::number, K::number}, kRedo, {}},
      {"a , 5", {K::text, K::number}, kOk, {std::string("a"), 5.0f}},
      {"\"x,y\",3", {K::text, K::number}, kOk, {std::string("x,y"), 3.0f}},
      {"5,\"q\" ", {K::number, K::text}, kOk, {5.0f, std::string("q")}},
      {"1e39,x", {K::number, K::text}, kOverflow, {}},
      {"1,1e39", {K::number, K::number}, kOverflow, {}},
      {"x,1e39", {K::number, K::number}, kRedo, {}},
      {"1e39x", {K::number}, kOverflow, {}},
      {"1.5%,1e39", {K::number, K::number}, kMismatch, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("entry [") + c.line + "]");
    const EntryReading reading = read_entry(c.line, c.kinds);
    EXPECT_STREQ(outcome_name(reading.outcome), outcome_name(c.outcome));
    // Compared for refused entries too: in "1,1e39" the 1 was already read, yet no value may come
    // back.
    EXPECT_EQ(reading.values, c.values);
  }
}

// The field readers report where they stopped, which the entry reader builds on.
TEST(FieldEnds, StopAtTheDelimiter) {
  // The blank after 12 belongs to the number, so the end is the comma at index 3.
  EXPECT_EQ(read_number_field("12 ,5", 0).end, 3u);
  EXPECT_EQ(read_number_field("&H1Fz", 0).end, 4u);
  EXPECT_EQ(read_number_field("7%,", 0).end, 2u);
  // The value loses its trailing blank, but the end is still the comma at index 4, not the end of
  // the trimmed text.
  EXPECT_EQ(read_text_field(" ab ,c", 0).end, 4u);
  // The comma at index 2 is inside the quotes. The end is just past the closing quote, on the x.
  EXPECT_EQ(read_text_field("\"a,b\"x", 0).end, 5u);
  // Starting at index 2 shows that the readers work from the given position and not from the start
  // of the line. The open quote gives the rest of the line without the quote itself.
  EXPECT_EQ(read_text_field("x,\"q", 2).value, "q");
}

}  // namespace
}  // namespace console
