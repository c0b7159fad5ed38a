#include "interchange/seen_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace interchange {
namespace {

// Enough keys for every table to grow many times: none is lost on the way, none is taken for
// another, and a key tells its copy whatever came between them.
TEST(SeenKeysTest, EachKeyIsNewOnceThroughEveryGrowth) {
  SeenKeys seen;
  constexpr int kKeys = 200'000;
  int fresh = 0;
  for (int i = 0; i < kKeys; ++i) fresh += seen.insert("uid-" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(fresh, kKeys);
  int again = 0;
  for (int i = 0; i < kKeys; ++i) again += seen.insert("uid-" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(again, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kKeys));
  EXPECT_TRUE(seen.insert("uid-" + std::to_string(kKeys)));
  EXPECT_TRUE(seen.insert("")) << "no key: never a repeat";
  EXPECT_TRUE(seen.insert(""));
  EXPECT_TRUE(seen.insert(std::string(1, '\0'))) << "a key of one NUL is a key";
  EXPECT_FALSE(seen.insert(std::string(1, '\0')));
}

// A copy learns the input and line of the first, after growth and across inputs, an input
// that held no key between them included.
TEST(SeenKeysTest, ACopyTellsWhereTheFirstWasRead) {
  SeenKeys seen;
  seen.start_input("a.vcf");
  for (int i = 0; i < 50'000; ++i) seen.insert("uid-" + std::to_string(i), i + 1);
  seen.start_input("empty.vcf");
  seen.start_input("b.vcf");
  EXPECT_FALSE(seen.insert("only in b", 9).has_value());
  const auto a = seen.insert("uid-49999", 3);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->input, "a.vcf");
  EXPECT_EQ(a->line, 50'000);
  seen.start_input("c.vcf");
  const auto b = seen.insert("only in b", 1);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->input, "b.vcf");
  EXPECT_EQ(b->line, 9);
  const auto first = seen.insert("uid-0", 2);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->input, "a.vcf");
  EXPECT_EQ(first->line, 1);
}

}  // namespace
}  // namespace interchange
