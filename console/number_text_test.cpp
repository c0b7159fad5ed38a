/*
 * Compares the strings number_text returns for 16-bit integers and single-precision values with
 * fixed expected texts. The single-precision tables share one row type and one comparison loop,
 * and are split by whether the result is plain, has an exponent, depends on the exact expansion or
 * is not finite. Each expected text starts with its sign place, a blank or a minus, and has no
 * trailing blank, since the printer adds that later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "console/printer.h"

namespace console {
namespace {

// -32768 has no positive counterpart in 16 bits, so its row holds only if the magnitude is taken
// after widening to int.
TEST(NumberText, Integers) {
  struct Case {
    std::int16_t value;
    std::string expected;
  };
  const Case cases[] = {
      {0, " 0"},         {5, " 5"},          {-1, "-1"},       {1993, " 1993"},
      {32767, " 32767"}, {-32768, "-32768"}, {-1000, "-1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(number_text(c.value), c.expected);
  }
}

// The value is a float, so a literal in a table is first rounded to the nearest single; the
// expected text describes that stored value and not the literal as written.
struct SingleCase {
  const char* name;
  float value;
  std::string expected;
};

// Takes a half-open pointer range so that tables of different lengths share one loop. EXPECT_EQ
// does not stop at a mismatch, so the remaining rows are still checked, and the trace tells which
// row failed.
void expect_texts(const SingleCase* begin, const SingleCase* end) {
  for (const SingleCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(number_text(c->value), c->expected);
  }
}

// 0.01f is stored as 0.00999999977..., so its first seven digits are 9999999 and the eighth is 7.
// The carry runs off the front, leaves the single digit 1 with exponent -2, and the layout gives
// ".01".
TEST(NumberText, SinglesWithoutExponent) {
  const SingleCase cases[] = {
      {"5", 5.0f, " 5"},
      {"1993", 1993.0f, " 1993"},
      {"-1", -1.0f, "-1"},
      {"zero", 0.0f, " 0"},
      {"negative zero", -0.0f, " 0"},
      {"0.5 has no leading 0", 0.5f, " .5"},
      {"-0.5", -0.5f, "-.5"},
      {"2.5", 2.5f, " 2.5"},
      {"one third", 1.0f / 3.0f, " .3333333"},
      {"two thirds rounds up", 2.0f / 3.0f, " .6666667"},
      {"seven digits", 1234567.0f, " 1234567"},
      {"largest seven digits", 9999999.0f, " 9999999"},
      {"0.0000001", 0.0000001f, " .0000001"},
      {"seven digits after the point", 0.1234567f, " .1234567"},
      {"123.4567", 123.4567f, " 123.4567"},
      {"rounds into trailing zeros", 1299999.7f, " 1300000"},
      {"0.1", 0.1f, " .1"},
      {"100", 100.0f, " 100"},
      {"1000000", 1000000.0f, " 1000000"},
      {"carry through all seven digits", 0.01f, " .01"},
      {"carry through all seven digits, small", 0.00001f, " .00001"},
      {"carry up to the leading digit", 1.9999999f, " 2"},
      {"half rounds up, not to even", 1234568.5f, " 1234569"},
      {"below half rounds down", 1234567.375f, " 1234567"},
      {"negative fraction", -123.25f, "-123.25"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// The form is chosen after trailing zeros are dropped. 0.00000015f leaves digits 15 with exponent
// -8, below the limit of -7, so it needs the E form, while 0.0000001f leaves 1 with exponent -7
// and stays plain.
TEST(NumberText, SinglesWithExponent) {
  const SingleCase cases[] = {
      {"eight digits", 12345678.0f, " 1.234568E+07"},
      {"ten million", 10000000.0f, " 1E+07"},
      {"rounds to ten million", 10000001.0f, " 1E+07"},
      {"eight digits rounding up", 16777215.0f, " 1.677722E+07"},
      {"largest below 10^8", 99999992.0f, " 9.999999E+07"},
      {"last digit eight places after the point", 0.00000015f, " 1.5E-07"},
      {"two digits after 10^-7", 0.00000011f, " 1.1E-07"},
      {"0.01234567", 0.01234567f, " 1.234567E-02"},
      {"ten thousand million", 10000000000.0f, " 1E+10"},
      {"-1E-10", -1E-10f, "-1E-10"},
      {"carry into 10^-8", 1E-8f, " 1E-08"},
      {"negative, eight digits", -12345678.0f, "-1.234568E+07"},
      {"largest float", std::numeric_limits<float>::max(), " 3.402823E+38"},
      {"smallest normal float", std::numeric_limits<float>::min(), " 1.175494E-38"},
      {"smallest subnormal float", std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// Values whose 8th digit is 4 followed by 9s: only the exact digits decide them, so a
// conversion that rounds to a few more digits first turns them up by mistake.
TEST(NumberText, EighthDigitIsReadFromTheExactExpansion) {
  // Rounding 1.0000874996... to nine digits first would give 1.00008750, and the 5 now in eighth
  // place would turn the result into 1.000088.
  const SingleCase cases[] = {
      {"1.0000875 is 1.000087499...", 1.0000875f, " 1.000087"},
      {"1000.0495 is 1000.049499...", 1000.0495f, " 1000.049"},
      {"0.0010000685 is 0.0010000684997...", 0.0010000685f, " 1.000068E-03"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

// NaN is tested before the sign is looked at, so it gets a blank whatever its sign bit; infinity
// keeps its sign.
TEST(NumberText, NotANumberAndInfinity) {
  const SingleCase cases[] = {
      {"NaN", std::numeric_limits<float>::quiet_NaN(), " NaN"},
      {"infinity", std::numeric_limits<float>::infinity(), " INF"},
      {"minus infinity", -std::numeric_limits<float>::infinity(), "-INF"},
  };
  expect_texts(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace console
