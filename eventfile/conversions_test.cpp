/*
 * Checks the float conversions with tables of values around halves and range ends, the place at
 * which an overflow is reported, and independence from the rounding mode. The tables go through
 * one helper that turns a raised error into an empty optional, so results and refusals are
 * compared in the same way.
 */
#include "eventfile/conversions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/runtime_error.h"
#include "testing/expect_error.h"

namespace eventfile {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The converted value, or nothing when the conversion raised "Overflow".
template <typename Convert>
std::optional<long long> result_of(Convert convert, float value) {
  try {
    return static_cast<long long>(convert(value));
  } catch (const base::RuntimeError& e) {
    // A different error number fails the test here, although the empty result may still match the
    // expected one.
    EXPECT_EQ(e.number(), base::error::kOverflow);
    return std::nullopt;
  }
}

struct Case {
  const char* name;
  float value;
  std::optional<long long> expected;
};

TEST(ConversionsTest, ToInt16RoundsHalfToEvenAndChecksTheRange) {
  // The range applies after rounding, so the two ends differ: 32767.5 goes to the even 32768 and
  // is refused, while -32768.5 goes to the even -32768 and fits.
  const Case cases[] = {
      {"2.5 down to even", 2.5f, 2},
      {"3.5 up to even", 3.5f, 4},
      {"4.5", 4.5f, 4},
      {"5.5", 5.5f, 6},
      {"0.5", 0.5f, 0},
      {"-0.5", -0.5f, 0},
      {"-2.5", -2.5f, -2},
      {"-3.5", -3.5f, -4},
      {"just above a half", 2.5000002f, 3},
      {"just below a half", 2.4999998f, 2},
      {"largest", 32767.0f, 32767},
      {"32767.4", 32767.4f, 32767},
      {"32767.5 rounds out", 32767.5f, {}},
      {"32766.5 stays", 32766.5f, 32766},
      {"smallest", -32768.0f, -32768},
      {"-32768.5 rounds to even", -32768.5f, -32768},
      {"-32769", -32769.0f, {}},
      {"40000", 40000.0f, {}},
      {"infinity", kInf, {}},
      {"minus infinity", -kInf, {}},
      {"NaN", kNaN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda is needed because a pointer to to_int16 would lose its default argument, and the
    // helper passes only the value.
    EXPECT_EQ(result_of([](float v) { return to_int16(v); }, c.value), c.expected);
  }
}

TEST(ConversionsTest, ToRecordNumberCoversThe32BitRange) {
  // Floats just below 2^31 are 128 apart, so 2147483520 is the largest that fits; 2147483647
  // itself has no float.
  const Case cases[] = {
      {"2.5", 2.5f, 2},
      {"3.5", 3.5f, 4},
      {"0", 0.0f, 0},
      {"-1", -1.0f, -1},
      {"largest float below 2^31", 2147483520.0f, 2147483520LL},
      {"2^31", 2147483648.0f, {}},
      {"-2^31", -2147483648.0f, -2147483648LL},
      {"next float below -2^31", -2147483904.0f, {}},
      {"1e10", 1e10f, {}},
      {"NaN", kNaN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(result_of([](float v) { return to_record_number(v); }, c.value), c.expected);
  }
}

// The report names the conversion that failed, not the helper that found out.
TEST(ConversionsTest, OverflowIsRaisedAtTheCallersPlace) {
  // Each case must keep __LINE__ and its conversion on one source line, or the expected line would
  // no longer be that of the call; hence the formatter is switched off around the table.
  struct Where {
    const char* name;
    int line;  // the line of the conversion below
    void (*convert)();
  };
  // clang-format off
  const Where cases[] = {
      {"to_int16 out of range", __LINE__, [] { to_int16(40000.0f); }},
      {"to_int16 of NaN", __LINE__, [] { to_int16(kNaN); }},
      {"to_record_number", __LINE__, [] { to_record_number(3e9f); }},
  };
  // clang-format on
  for (const Where& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = test_support::error_of(c.convert);
    // ASSERT, because the lines after it dereference the optional.
    ASSERT_TRUE(error.has_value()) << "nothing raised";
    EXPECT_EQ(error->number(), base::error::kOverflow);
    EXPECT_EQ(error->location(), base::location_of(__FILE__, static_cast<unsigned>(c.line)));
  }
}

TEST(ConversionsTest, RoundingIgnoresTheFloatingPointRoundingMode) {
  const int saved = std::fegetround();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    // Rounding that follows the mode, as std::rint does, would turn 2.5 into 3 under FE_UPWARD.
    std::fesetround(mode);
    EXPECT_EQ(to_int16(2.5f), 2);
    EXPECT_EQ(to_int16(-3.5f), -4);
    EXPECT_EQ(to_record_number(4.5f), 4);
  }
  // The mode outlives the test, so it is put back for whatever runs next in this thread.
  std::fesetround(saved);
}

}  // namespace
}  // namespace eventfile
