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

}  // namespace
}  // namespace interchange
