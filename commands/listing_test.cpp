// The JSON of list, upcoming and export read back by the library's parser: descriptions that
// a hand-made escape would get wrong come back as the text stored, and every object is laid
// out as the library itself lays it out.
#include "commands/listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_test_support.h"

namespace commands {
namespace {

struct Hostile {
  const char* name;
  std::string stored;  // code page 437, as the file holds it
  std::string utf8;    // what a reader must get back
};

const Hostile kHostile[] = {
    {"quotes", "say \"hi\" \"", "say \"hi\" \""},
    {"backslashes", "a\\b \\\\ \\\" \\u0041 \\n", "a\\b \\\\ \\\" \\u0041 \\n"},
    {"control bytes", "\x01\x02\x07\x08\x09\x0A\x0C\x0D\x1B\x1F\x7F",
     "\u263A\u263B\u2022\u25D8\u25CB\u25D9\u2640\u266A\u2190\u25BC\u2302"},
    {"high bytes", "Caf\x82 \x80\x9B\xAB\xB0\xDB\xE3\xFE\xFF!",
     "Caf\u00E9 \u00C7\u00A2\u00BD\u2591\u2588\u03C0\u25A0\u00A0!"},
    {"slashes and markup", "</script> // <!--", "</script> // <!--"},
    {"blanks in front and a full field", "   " + std::string(47, '"'),
     "   " + std::string(47, '"')},
};

class JsonOutputTest : public CommandTest {
 protected:
  void SetUp() override {
    std::vector<Bytes> events;
    for (const Hostile& h : kHostile) events.push_back(event_bytes(6, 15, 1990, h.stored));
    write_events(events);
  }
  // The descriptions of a JSON array of objects, each object checked against the library's
  // own layout of it (`indent` as dump takes it).
  std::vector<std::string> descriptions(const Result& result, int indent) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(result.out);
    if (indent >= 0) {
      EXPECT_EQ(result.out, parsed.dump(indent) + "\n");
    } else {
      // One object a line between "[" and "]", each as dump() writes it.
      std::string expected = "[\n";
      for (std::size_t i = 0; i < parsed.size(); ++i) {
        expected += parsed[i].dump() + (i + 1 < parsed.size() ? ",\n" : "\n");
      }
      EXPECT_EQ(result.out, expected + "]\n");
    }
    std::vector<std::string> texts;
    for (const auto& event : parsed) texts.push_back(event.at("description").get<std::string>());
    return texts;
  }
};

TEST_F(JsonOutputTest, HostileDescriptionsComeBackAsStored) {
  struct Run {
    const char* name;
    std::vector<std::string> args;
    int indent;  // -1: one object a line
  };
  const Run runs[] = {
      {"list", {"list", "--format", "json"}, -1},
      {"upcoming", {"upcoming", "--format", "json", "--days", "366"}, -1},
      {"export", {"export", "--format", "json"}, 2},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    const std::vector<std::string> texts = descriptions(run(r.args), r.indent);
    ASSERT_EQ(texts.size(), std::size(kHostile));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(kHostile[i].name);
      EXPECT_EQ(texts[i], kHostile[i].utf8);
    }
  }
}

// The tsv lines are read by splitting at tabs, with no quoting: whatever a description
// holds, each line has its nine fields and the description comes back as stored.
TEST_F(JsonOutputTest, TsvSplitAtItsTabsGivesEveryDescriptionBack) {
  for (const auto& args : {std::vector<std::string>{"list", "--format", "tsv"},
                           {"upcoming", "--format", "tsv", "--days", "366"}}) {
    SCOPED_TRACE(args[0]);
    const Result got = run(args);
    EXPECT_EQ(got.status, 0) << got.err;
    std::istringstream lines(got.out);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
      ASSERT_LT(i, std::size(kHostile)) << "a line end inside a field";
      SCOPED_TRACE(kHostile[i].name);
      std::vector<std::string> fields;
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      ASSERT_EQ(fields.size(), 9u) << line;
      EXPECT_EQ(fields[5], kHostile[i].utf8);
    }
    EXPECT_EQ(i, std::size(kHostile));
  }
}

TEST_F(JsonOutputTest, TheOtherMembersAreThoseOfTheEvent) {
  write_events({event_bytes(2, 29, 0, "leap"), event_bytes(12, 25, 1990, "Xmas"),
                event_bytes(13, 1, -7, "never due")});
  const Result listed = run({"list", "--format", "json", "--date", "2027-03-01"});
  descriptions(listed, -1);
  const auto parsed = nlohmann::ordered_json::parse(listed.out);
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"([
    {"number": 1, "month": 2, "day": 29, "year": null, "date": "February 29",
     "description": "leap", "next_date": "2028-02-29", "days_until": 365, "age": null},
    {"number": 2, "month": 12, "day": 25, "year": 1990, "date": "December 25  1990",
     "description": "Xmas", "next_date": "2027-12-25", "days_until": 299, "age": 37},
    {"number": 3, "month": 13, "day": 1, "year": -7, "date": "1 -7",
     "description": "never due", "next_date": null, "days_until": null, "age": null}])");
  EXPECT_EQ(parsed, expected) << listed.out;
}

}  // namespace
}  // namespace commands
