/*
 * Checks how the data folder is chosen, named, refused and created. The tests that touch files
 * work in a temporary directory, and failures are compared as the words a user would read. The
 * last test also ties folder creation to the command table, by asking which invocations count as
 * writers.
 */
#include "commands/data_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/command_table.h"
#include "commands/messages.h"
#include "eventfile/posix_file_system.h"
#include "testing/temp_directory.h"

namespace commands {
namespace {

// Keeps "no failure" as nullopt, so that one comparison covers both success and the exact message.
std::optional<std::string> in_words(const std::optional<base::FileFailure>& failure) {
  if (!failure) return std::nullopt;
  return failure_text(*failure);
}

TEST(DataHome, TheOptionComesFirstThenTheVariableThenTheCurrentDirectory) {
  struct Case {
    const char* name;
    const char* option;
    const char* variable;
    std::string folder;
    HomeSource source;
  };
  // The "~/x" row shows that a tilde is kept as typed, not expanded.
  const Case cases[] = {
      {"both", "opt", "var", "opt", HomeSource::option},
      {"the variable alone", "", "var", "var", HomeSource::variable},
      {"an empty variable is none", "", "", "", HomeSource::current_directory},
      {"neither", "", nullptr, "", HomeSource::current_directory},
      {"the option alone", "~/x", nullptr, "~/x", HomeSource::option},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataHome home = data_home(c.option, c.variable);
    EXPECT_EQ(home.folder, c.folder);
    EXPECT_EQ(home.source, c.source);
  }
}

TEST(DataHome, MessagesNameTheFolderAsGivenOrTheCurrentDirectorysPath) {
  // The two folders differ in their trailing slash, and both must end up with exactly one before
  // the name.
  EXPECT_EQ(path_in({"dates", HomeSource::option}, "reminder.dat"), "dates/reminder.dat");
  EXPECT_EQ(path_in({"/tmp/", HomeSource::variable}, "reminder.dat"), "/tmp/reminder.dat");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(folder_text({}), here);
  EXPECT_EQ(path_in({}, "reminder.dat"), (std::filesystem::path(here) / "reminder.dat").string());
}

TEST(DataHome, AFolderThatCannotBeEnteredIsRefusedWithTheReason) {
  test_support::TempDirectory dir;
  test_support::write_file(dir.file("plain"), "x");
  EXPECT_EQ(folder_refusal({dir.path(), HomeSource::option}), std::nullopt);
  EXPECT_EQ(folder_refusal({}), std::nullopt);
  // A missing folder and a plain file both fail to open, and the reason must tell them apart.
  EXPECT_EQ(in_words(folder_refusal({dir.file("none"), HomeSource::variable})),
            std::optional<std::string>("No such file or directory"));
  EXPECT_EQ(in_words(folder_refusal({dir.file("plain"), HomeSource::option})),
            std::optional<std::string>("Not a directory"));
}

// Only a command that writes the event file makes its folder, with the folders above it.
TEST(DataHome, AWriterMakesAMissingFolderAndItsParentsForTheUserAlone) {
  test_support::TempDirectory dir;
  // Relative folders in the cases below resolve against this directory, not the one the test runs
  // in.
  eventfile::PosixFileSystem here(dir.path());
  test_support::write_file(dir.file("plain"), "x");
  std::filesystem::create_directory(dir.file("shared"));
  std::filesystem::create_symlink("shared", dir.file("mine"));
  struct Case {
    const char* folder;
    std::optional<std::string> refusal;
    std::vector<std::string> created;
  };
  // The order matters, since the cases share one directory. The first makes "new" and "new/dates",
  // so the second, the same folder again, must make nothing. "mine" links to the existing
  // "shared", so only "shared/dates" is created and reported, under its resolved name and without
  // the trailing slash. "plain" is a file, so nothing can be made beneath it.
  const Case cases[] = {
      {"new/dates", std::nullopt, {"new", "new/dates"}},
      {"new/dates", std::nullopt, {}},
      {"mine/dates/", std::nullopt, {"shared/dates"}},
      {"plain/dates", "Not a directory", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::vector<std::string> created;
    EXPECT_EQ(in_words(make_data_home(here, {c.folder, HomeSource::option}, created)), c.refusal);
    EXPECT_EQ(created, c.created);
    for (const std::string& made : created) {
      struct stat st {};
      ASSERT_EQ(::stat(dir.file(made).c_str(), &st), 0);
      // The mask keeps the set-user, set-group and sticky bits too, so the mode must be exactly
      // 0700, for parents as well as the last folder.
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
  }
  const auto invocation = [](Command command, std::string topic, bool dry_run) {
    Invocation i;
    i.command = command;
    i.topic = std::move(topic);
    i.dry_run = dry_run;
    return i;
  };
  EXPECT_TRUE(writes_event_file(invocation(Command::run, "add", false)));
  EXPECT_TRUE(writes_event_file(invocation(Command::run, "import", false)));
  // The same command stops counting as a writer in a dry run, so trying out an import leaves no
  // new folder behind.
  EXPECT_FALSE(writes_event_file(invocation(Command::run, "import", true)));
  // Here the topic names a writing command, but the invocation only asks for its help.
  EXPECT_FALSE(writes_event_file(invocation(Command::help, "add", false)));
  EXPECT_FALSE(writes_event_file(invocation(Command::screen, "", false)));
  // Goes through the whole table, so a new row that sets writes_event_file fails here until its
  // name is added to the exceptions.
  for (const CommandRow& row : command_table()) {
    const std::string name(row.name);
    if (name == "add" || name == "import") continue;
    EXPECT_FALSE(writes_event_file(invocation(Command::run, name, false))) << name;
  }
}

}  // namespace
}  // namespace commands
