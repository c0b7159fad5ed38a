/*
 * Checks the conversion of descriptions between UTF-8 and code page 437, and the list date, mostly
 * by tables run through one loop. Each loop traces its case's name or expected text, so that a
 * failure tells its row. Records come from a test_support helper, with the description overwritten
 * where exact bytes matter.
 */
#include "commands/event_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/records.h"

namespace commands {
namespace {

eventfile::EventRecord record(int month, int day, int year, std::string_view text) {
  return test_support::event_record(month, day, year, text);
}

std::string list_date_text(const eventfile::EventRecord& record) {
  return line_text([&](LineWriter& line) { put_list_date(line, record); });
}

TEST(Utf8ToCp437, KeepsWhatTheCharacterSetHoldsAndNamesWhatItLacks) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> bytes;
    std::string error;
  };
  // In Zoe the e and U+0308 compose, so the refusal names U+0301, the mark left over. The literal
  // with \xa4 is split before its last a, which the hex escape would otherwise take in as a digit.
  const Case cases[] = {
      {"ASCII stays", "Anna's birthday", "Anna's birthday", ""},
      {"accented letters", "Caf\u00e9 \u00c4", "Caf\x82 \x8e", ""},
      {"box drawing and symbols", "\u2554\u00bd\u263a", "\xc9\xab\x01", ""},
      {"the euro sign is not there", "5 \u20ac", std::nullopt,
       "holds '\u20ac' (U+20AC), which the event file's character set lacks"},
      {"a tab is no character of a text, and is named escaped", "a\tb", std::nullopt,
       "holds '\\t' (U+0009), which the event file's character set lacks"},
      {"the glyph of a code the screen acts on", "Note\u266a", std::nullopt,
       "holds '\u266a' (U+266A), which the event file's character set lacks"},
      {"decomposed letters are the composed ones the set holds", "Ju\u0308rgen Pen\u0303a",
       "J\x81rgen Pe\xa4"
       "a",
       ""},
      {"a mark that composes with nothing is still lacking", "Zoe\u0308\u0301", std::nullopt,
       "holds '\u0301' (U+0301), which the event file's character set lacks"},
      {"Latin-1 bytes are not UTF-8", "Caf\xe9", std::nullopt, "is not valid UTF-8"},
      {"a cut sequence", "\xe2\x82", std::nullopt, "is not valid UTF-8"},
      {"an overlong form", "\xc0\xaf", std::nullopt, "is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(utf8_to_cp437(c.text, error), c.bytes);
    // A success must leave the error empty too; the string is new for each case, so no earlier
    // text shows through.
    EXPECT_EQ(error, c.error);
  }
}

TEST(DescriptionUtf8, ShowsEveryByteAsItsGlyphAndDropsTrailingBlanksAndZeros) {
  EXPECT_EQ(description_utf8(record(1, 1, 0, "Caf\x82  and \x01  ")), "Caf\u00e9  and \u263a");
  eventfile::EventRecord zero_filled = record(1, 1, 0, "");
  // Trimming takes six words of eight bytes from the end, down to byte 2, so the x is found by the
  // byte loop that handles the two left.
  zero_filled.description.fill(0);
  zero_filled.description[0] = 'x';
  EXPECT_EQ(description_utf8(zero_filled), "x");
}

TEST(DescriptionUtf8, TrimsAndConvertsAtTheEdgesOfPrintableAscii) {
  const auto field = [](std::string bytes) {
    eventfile::EventRecord r = record(1, 1, 0, "");
    std::copy(bytes.begin(), bytes.end(), r.description.begin());
    return r;
  };
  struct Case {
    const char* name;
    eventfile::EventRecord r;
    std::string expected;
  };
  // A '~' lies 0x5E above the blank and keeps to the fast copy; DEL lies 0x5F above it and 0x1F
  // wraps round to 0xFF, so both are converted. 0xA0 differs from a zero by more than the blank's
  // bit, so it is not trimmed.
  const Case cases[] = {
      {"all 50 bytes text", field(std::string(49, '~') + "!"), std::string(49, '~') + "!"},
      {"only blanks", field(std::string(50, ' ')), ""},
      {"inner blanks stay", field("a  b" + std::string(46, ' ')), "a  b"},
      {"a DEL in the last byte", field("a" + std::string(48, ' ') + "\x7f"),
       "a" + std::string(48, ' ') + "\u2302"},
      {"a code below the blank", field("\x1f" + std::string(49, ' ')), "\u25bc"},
      {"zeros after blanks", field("ab  " + std::string(46, '\0')), "ab"},
      {"a last code one bit from the blank", field("x\xa0" + std::string(48, ' ')), "x\u00e1"},
      {"text only in the first byte", field("b" + std::string(49, ' ')), "b"},
      {"a zero and blanks alone", field(std::string("\0 ", 2) + std::string(48, ' ')), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(description_utf8(c.r), c.expected);
  }
}

TEST(ListDateText, IsTheListScreensDateWithoutItsOuterBlanks) {
  struct Case {
    eventfile::EventRecord r;
    const char* expected;
  };
  // The 1990 has two blanks before it, a separator and the sign place, while -44 fills that place
  // with its minus. Month 13 has no name, so the day comes first and loses its sign blank.
  const Case cases[] = {
      {record(1, 5, 1990, ""), "January 5  1990"},
      {record(3, 7, 0, ""), "March 7"},
      {record(12, 0, 0, ""), "December 0"},
      {record(1, -1, -44, ""), "January-1 -44"},
      {record(13, 5, 0, ""), "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(list_date_text(c.r), c.expected);
  }
}

}  // namespace
}  // namespace commands
