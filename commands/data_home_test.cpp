/*
 * Checks the choice of the data folder in three steps: which setting wins, how messages spell the
 * folder, and what the system says of one that cannot be opened. The first two need no folder on
 * disk; the last one works in a temporary directory.
 */
#include "commands/data_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_directory.h"

namespace commands {
namespace {

TEST(DataHome, TheOptionComesFirstThenTheVariableThenTheCurrentDirectory) {
  struct Case {
    const char* name;
    const char* option;
    const char* variable;
    std::string folder;
    HomeSource source;
  };
  // An empty option falls through to the variable, and an empty variable to the current directory.
  // "~/x" comes back unchanged: the tilde is not expanded here.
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
  EXPECT_EQ(path_in({"dates", HomeSource::option}, "reminder.dat"), "dates/reminder.dat");
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(path_in({"/tmp/", HomeSource::variable}, "reminder.dat"), "/tmp/reminder.dat");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(folder_text({}), here);
  EXPECT_EQ(path_in({}, "reminder.dat"), (std::filesystem::path(here) / "reminder.dat").string());
}

TEST(DataHome, AFolderThatCannotBeEnteredIsRefusedWithTheReason) {
  test_support::TempDirectory dir;
  test_support::write_file(dir.file("plain"), "x");
  EXPECT_EQ(folder_refusal({dir.path(), HomeSource::option}), std::nullopt);
  // A default DataHome has an empty folder and is accepted without being opened.
  EXPECT_EQ(folder_refusal({}), std::nullopt);
  // The expected texts are strerror's for ENOENT and ENOTDIR, so they hold for messages in
  // English.
  EXPECT_EQ(folder_refusal({dir.file("none"), HomeSource::variable}),
            std::optional<std::string>("No such file or directory"));
  EXPECT_EQ(folder_refusal({dir.file("plain"), HomeSource::option}),
            std::optional<std::string>("Not a directory"));
}

}  // namespace
}  // namespace commands
