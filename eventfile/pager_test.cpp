#include "eventfile/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eventfile {
namespace {

// Months of records 2, 3, ...: 'e' an event, '0' a month-0 record; past them, zeros.
struct Case {
  const char* name;
  std::string months;
  std::int64_t target;
  bool compacts;
};

TEST(DeleteScreenCompactsTest, FollowsThePauseThatFirstShowsTheTarget) {
  const std::string sixteen(16, 'e');
  const Case cases[] = {
      {"three events: the pause after the last", "eee", 3, true},
      {"a full page followed by more", sixteen, 2, false},
      {"the 15th event, more follow", sixteen, 16, false},
      {"the 16th, on the second page", sixteen, 17, true},
      {"a full page that ends the list", std::string(15, 'e'), 2, true},
      {"a month-0 record ends the first pause", "ee0eee", 2, true},
      {"an event after a month-0 record", "ee0eee", 5, true},
      {"the file ends in a part record holding a month: no pause, no compaction", "eeE", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 'E' is a record that the last whole record count leaves out but the look-ahead reads.
    const auto last = static_cast<std::int64_t>(
        c.months.find('E') == std::string::npos ? c.months.size() + 1 : c.months.find('E') + 1);
    const auto month = [&](std::int64_t n) -> std::int16_t {
      const auto i = static_cast<std::size_t>(n - 2);
      return i < c.months.size() && c.months[i] != '0' ? 7 : 0;
    };
    EXPECT_EQ(delete_screen_compacts(c.target, last, month), c.compacts);
  }
}

}  // namespace
}  // namespace eventfile
