/*
 * Checks that a sync state survives encode_state and decode_state, that decode_state gives none
 * for text that was cut or altered, and that digest_of depends on the bytes alone. The first two
 * tests start from sample(), which builds an equal value on every call, so no copy of it needs
 * keeping. All the damage cases but the empty one are cut or changed from one good encoding.
 */
#include "commands/sync_state.h"

#include <gtest/gtest.h>

#include "testing/records.h"

namespace commands {
namespace {

// Picks values an encoding could lose: a digest with its top bit set, a negative stamp number, an
// empty description and a contact without events.
SyncState sample() {
  SyncState state;
  // Names may hold anything a file name can, tabs and newlines included.
  state.files.push_back({"a\tb\nc.ics",
                         {245, 1799083305439526315, 17},
                         0xfedcba9876543210ull,
                         test_support::event_record(7, 3, 0, "Anna birthday")});
  state.files.push_back({"x.ics", {1, -5, 0}, 0, test_support::event_record(12, 31, 1999, "")});
  state.contacts.push_back({"/home/a/contacts",
                            "anna.vcf",
                            {9, 8, 7},
                            42,
                            {test_support::event_record(7, 3, 1965, "Anna"),
                             test_support::event_record(5, 1, 0, "Wedding")}});
  state.contacts.push_back({"c", "none.vcf", {}, 1, {}});
  return state;
}

TEST(SyncStateTest, ReadsBackWhatItWrote) {
  const std::optional<SyncState> read = decode_state(encode_state(sample()));
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == sample()) << "every field of every file and contact comes back";
  const std::optional<SyncState> empty = decode_state(encode_state({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->files.empty() && empty->contacts.empty());
}

TEST(SyncStateTest, ADamagedStateReadsAsNone) {
  const std::string good = encode_state(sample());
  // Offset just past the header line, so a case can swap or keep the header on its own.
  const std::size_t first_line = good.find('\n') + 1;
  struct Case {
    const char* name;
    std::string text;
  };
  std::string flipped = good;
  flipped[first_line + 10] ^= 1;
  const Case cases[] = {
      {"empty", ""},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"cut before its last line end", good.substr(0, good.size() - 1)},
      {"one byte changed", flipped},
      {"another version", "kalendro sync state 2\n" + good.substr(first_line)},
      {"a line removed", good.substr(0, first_line) + good.substr(good.find('\n', first_line) + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_state(c.text));
  }
}

TEST(SyncStateTest, TheDigestTellsBytesApart) {
  EXPECT_EQ(digest_of("abc"), digest_of(std::string("abc")));
  EXPECT_NE(digest_of("abc"), digest_of("abd"));
  // A lone NUL is still one byte of input, so it must not digest like the empty string.
  EXPECT_NE(digest_of(""), digest_of(std::string(1, '\0')));
  // Fixed across builds, since the state outlives the program that wrote it.
  EXPECT_EQ(digest_of("a"), 0xaf63dc4c8601ec8cull);
}

}  // namespace
}  // namespace commands
