// The program where the module that composes and transliterates text cannot be used: a copy
// of it alone in a folder (no module beside it), or beside a module of another version. A
// description that needs the module is refused with the reason, by every reader and by add
// --nearest, never stored as "?"; text that needs nothing of it is read as with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

struct Input {
  const char* format;
  const char* file;
  std::string bytes;  // a Danish name (which needs no module), then a Polish one (which does)
  int refused_line;
  const char* kept;     // the Danish entry's description
  const char* refused;  // the Polish one's, as the warning quotes it
};

std::vector<Input> inputs() {
  return {
      {"vCard", "c.vcf",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:S\xC3\xB8ren\r\nBDAY:--0504\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xC5\x81ukasz\r\nBDAY:--0607\r\nEND:VCARD\r\n",
       6, "Soren's birthday", "\xC5\x81ukasz's birthday"},
      {"CSV", "c.csv", "month,day,year,description\r\n5,4,,S\xC3\xB8ren\r\n6,7,,\xC5\x81ukasz\r\n",
       3, "Soren", "\xC5\x81ukasz"},
      {"JSON", "c.json",
       "[\n{\"month\": 5, \"day\": 4, \"year\": null, \"description\": \"S\xC3\xB8ren\"},\n"
       "{\"month\": 6, \"day\": 7, \"year\": null, \"description\": \"\xC5\x81ukasz\"}\n]\n",
       3, "Soren", "\xC5\x81ukasz"},
  };
}

class WithoutModule : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_ = std::make_unique<ProgramCopy>(KALENDRO_BINARY);
    ASSERT_FALSE(copy_->path().empty()) << copy_->error();
    program_ = copy_->path();
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }
  // The module of another version beside the program, which it must refuse as well.
  void other_version_beside() const {
    fs::copy_file(KALENDRO_OTHER_MODULE, fs::path(program_).parent_path() / "kalendro-ical.so");
  }
  void expect_each_reader_refuses_what_needs_it(const std::string& reason) {
    for (const Input& in : inputs()) {
      SCOPED_TRACE(in.format);
      fs::remove(event_path());
      write(in.file, in.bytes);
      const Outcome run = run_command({"import", in.file});
      EXPECT_EQ(run.status, 0) << run.screen;
      // The Danish name from base's table; the Polish one named with its line and reason.
      EXPECT_EQ(event_file().substr(kRecordBytes), record_bytes(5, 4, 0, in.kept));
      EXPECT_NE(
          run.screen.find(std::string(in.file) + ":" + std::to_string(in.refused_line) + ": '" +
                          in.refused + "' left out: its letters need kalendro-ical.so"),
          std::string::npos)
          << run.screen;
      EXPECT_NE(run.screen.find(reason), std::string::npos) << run.screen;
      EXPECT_NE(run.screen.find("1 added, 0 already there, 1 skipped (1 not writable without ICU)"),
                std::string::npos)
          << run.screen;
    }
  }
};

TEST_F(WithoutModule, EachReaderRefusesOnlyTheDescriptionsThatNeedIt) {
  expect_each_reader_refuses_what_needs_it("kalendro-ical.so is in none of");
}

TEST_F(WithoutModule, AModuleOfAnotherVersionIsRefusedAlike) {
  other_version_beside();
  expect_each_reader_refuses_what_needs_it("is of another version of Kalendro");
}

TEST_F(WithoutModule, ICalendarIsRefusedWhole) {
  write("c.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
        "DTSTART;VALUE=DATE:19900504\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
  const Outcome run = run_command({"import", "c.ics"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find("kalendro-ical.so"), std::string::npos) << run.screen;
  EXPECT_FALSE(fs::exists(event_path()));
}

TEST_F(WithoutModule, AddStoresNothingItCannotWrite) {
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {"--nearest, another script",
       {"add", "--nearest", "5/4", "\xE6\x9D\x8E\xE9\x9B\xB7"},
       "--nearest cannot store it: its letters need kalendro-ical.so"},
      {"--nearest, a Latin letter past Latin-1",
       {"add", "--nearest", "5/4", "\xC5\x81ukasz"},
       "--nearest cannot store it: its letters need kalendro-ical.so"},
      {"decomposed letters",
       {"add", "5/4", "Ju\xCC\x88rgen"},
       "cannot be composed: its letters need kalendro-ical.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = run_command(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.screen.find(c.says), std::string::npos) << run.screen;
    EXPECT_FALSE(fs::exists(event_path()));
  }
  // What base's table writes needs no module.
  const Outcome danish = run_command({"add", "--nearest", "5/4", "S\xC3\xB8ren"});
  EXPECT_EQ(danish.status, 0) << danish.screen;
  EXPECT_EQ(event_file().substr(kRecordBytes), record_bytes(5, 4, 0, "Soren"));
}

}  // namespace
