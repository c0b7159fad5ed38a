// The real program next to files that are not its own: a user's temp.dat, a file-size limit,
// an export aimed at the event file, standard output that cannot take the text. Whatever
// Kalendro did not make stays as it was, and every failure is said and ends with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using namespace test_support;

class ForeignFiles : public e2e::ProgramTest {
 protected:
  std::string read(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }
  // Names in the directory other than the ones a test made itself.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

const std::string kReserved(56, 'R');

// Every way the program changes the file, with a temp.dat of the user's beside it and one in
// the folder a symlinked reminder.dat leads to.
TEST_F(ForeignFiles, AUsersTempDatSurvivesEveryChange) {
  const std::string notes = "notes\n";
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nBDAY:1990-03-07\r\nEND:VCARD\r\n";
  struct Change {
    const char* name;
    std::vector<std::string> args;  // empty: the full screen on `keys`
    std::string keys;
  };
  const std::vector<Change> changes = {
      {"add", {"add", "1/2", "Z"}, ""},
      {"delete", {"delete", "1", "--yes"}, ""},
      {"import", {"import", "card.vcf"}, ""},
      {"add screen", {}, "23\r4\r\rscreen\ry\r\r4"},
      {"delete screen, then its compaction", {}, "31\ry\r\r4"},
      {"list screen", {}, "1\r4"},
  };
  for (const bool linked : {false, true}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.name) + (linked ? ", through a symlink" : ""));
      std::filesystem::remove_all(directory_);
      std::filesystem::create_directories(directory_ / "synced");
      const std::filesystem::path events =
          linked ? directory_ / "synced" / "reminder.dat" : event_path();
      std::ofstream(events, std::ios::binary)
          << kReserved + record_bytes(1, 1, 0, "one") + record_bytes(5, 5, 0, "five");
      if (linked) std::filesystem::create_symlink("synced/reminder.dat", event_path());
      put("temp.dat", notes);
      put("synced/temp.dat", notes);
      put("card.vcf", card);
      const std::string before = read(events);
      int status = -1;
      if (c.args.empty()) {
        RunOptions options;
        options.stdin_mode = Stdin::file;
        options.stdin_bytes = c.keys;
        start_program(options);
        const auto ended = session_.wait_exit(e2e::kTimeout);
        ASSERT_TRUE(ended.has_value()) << session_.screen_dump();
        status = ended->code;
      } else {
        status = run_command(c.args).status;
      }
      EXPECT_EQ(status, 0);
      if (std::string(c.name) != "list screen") {
        EXPECT_NE(read(events), before) << "nothing was changed";
      }
      EXPECT_EQ(read(directory_ / "temp.dat"), notes);
      EXPECT_EQ(read(directory_ / "synced" / "temp.dat"), notes);
      EXPECT_EQ(names(),
                (std::vector<std::string>{"card.vcf", "reminder.dat", "synced", "temp.dat"}));
    }
  }
}

// Under a file-size limit the write fails with EFBIG instead of the signal killing the
// command: the reason is said, the status is 1, and no scratch file is left.
TEST_F(ForeignFiles, AFileSizeLimitIsReportedAsFileTooLarge) {
  std::string events = kReserved;
  for (int i = 0; i < 40; ++i) {
    events += record_bytes(1 + i % 12, 1 + i % 28, 0, "an event with a long description");
  }
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nBDAY:1990-03-07\r\nEND:VCARD\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"add", "1/2", "Z"}, "kalendro: reminder.dat: Disk full: File too large\r\n"},
      {{"import", "card.vcf"}, "kalendro: reminder.dat: Disk full: File too large\r\n"},
      {{"export", "--format", "csv", "--output", "out.csv"},
       "kalendro: out.csv: File too large (writing)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    write_event_file(events);
    put("card.vcf", card);
    RunOptions options;
    options.file_size_limit = 1024;
    const Outcome got = run_command(c.args, options);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.screen, c.message);
    EXPECT_EQ(event_file(), events);
    EXPECT_EQ(names(), (std::vector<std::string>{"card.vcf", "reminder.dat"}));
  }
}

}  // namespace

namespace {

// In a shared folder with the sticky bit, another user's temp.dat can be removed by nobody
// but its owner: it must not stop an ordinary user's changes, nor be touched by them.
TEST_F(ForeignFiles, AnotherUsersTempDatInAStickyFolderBlocksNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two ordinary users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 1;
  const std::string why = run_as(kUser);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(directory_.c_str(), 01777), 0);
  write_event_file(kReserved + record_bytes(1, 1, 0, "one"));
  ASSERT_EQ(::chown(event_path().c_str(), kUser, kUser), 0);
  put("temp.dat", "theirs\n");
  ASSERT_EQ(::chown((directory_ / "temp.dat").c_str(), kOther, kOther), 0);
  RunOptions options;
  options.user = kUser;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "1/2", "Z"}, {"delete", "1", "--yes"}}) {
    SCOPED_TRACE(args.front());
    const Outcome got = run_command(args, options);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.screen, "");
    EXPECT_EQ(read(directory_ / "temp.dat"), "theirs\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"reminder.dat", "temp.dat"}));
  }
  // "one" deleted: the record after it moved up and its old place keeps it with month 0.
  EXPECT_EQ(event_file(), kReserved + record_bytes(1, 2, 0, "Z") + record_bytes(0, 2, 0, "Z"));
}

}  // namespace
