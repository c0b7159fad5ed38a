// The real program's export and import end to end: an event file exported and imported into
// an empty directory gives the same bytes again, for iCalendar and for CSV; and an export
// into a file goes through the program's own replacement of that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_directory.h"
#include "tests/e2e_support.h"

namespace {

using namespace test_support;

class InterchangeRun : public e2e::ProgramTest {
 protected:
  Outcome run(std::vector<std::string> args, std::string input = "") {
    RunOptions options;
    options.stdin_mode = input.empty() ? Stdin::closed : Stdin::file;
    options.stdin_bytes = std::move(input);
    return run_command(std::move(args), std::move(options));
  }
  static std::string bytes_of(const std::filesystem::path& path) {
    return read_file(path.string()).value_or("");
  }
};

TEST_F(InterchangeRun, ExportThenImportIntoAnEmptyDirectoryGivesTheSameBytes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> adds;  // date, description
  };
  const Case cases[] = {
      {"birthdays",
       {{"3/7/1990", "Anna's birthday"},
        {"3/7/1985", "Bo's birthday"},
        {"2/29", "Leap day"},
        {"2/29/1996", "Leap baby"},
        {"12/31/1999", "Millennium eve"},
        {"1/1", "New year"}}},
      {"texts that need care",
       {{"5/5", "Comma, \"quotes\" and ½"},
        {"5/5", "Comma, \"quotes\" and ½"},
        {"6/1", "Café Müller, ñ and ß"},
        {"7/14", "-- a dash first"},
        {"8/8", "Twenty-five characters!! and twenty-five more."},
        {"9/9/1604", "The placeholder year itself"}}},
  };
  for (const char* format : {"ics", "csv"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ", " + c.name);
      std::filesystem::remove_all(directory_ / "from");
      std::filesystem::remove_all(directory_ / "to");
      std::filesystem::create_directories(directory_ / "from");
      std::filesystem::create_directories(directory_ / "to");
      for (const auto& [date, text] : c.adds) {
        ASSERT_EQ(run({"-C", "from", "add", "--", date, text}).status, 0);
      }
      const std::string original = bytes_of(directory_ / "from" / "reminder.dat");
      ASSERT_GT(original.size(), 56u * 4);
      const std::string file = std::string("dates.").append(format);
      ASSERT_EQ(run({"-C", "from", "export", "--format", format, "--output", file}).status, 0);
      ASSERT_EQ(run({"-C", "to", "import", file}).status, 0);
      EXPECT_EQ(bytes_of(directory_ / "to" / "reminder.dat"), original);
      // Through the pipes too: standard output into standard input.
      std::filesystem::remove(directory_ / "to" / "reminder.dat");
      const Outcome exported = run({"-C", "from", "export", "-f", format});
      ASSERT_EQ(exported.status, 0);
      // (An iCalendar export differs by its time stamps.)
      if (std::string_view(format) == "csv") {
        EXPECT_EQ(exported.out, bytes_of(directory_ / file));
      }
      ASSERT_EQ(run({"-C", "to", "import", "-"}, exported.out).status, 0);
      EXPECT_EQ(bytes_of(directory_ / "to" / "reminder.dat"), original);
    }
  }
}

}  // namespace
