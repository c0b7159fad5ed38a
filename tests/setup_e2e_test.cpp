// kalendro setup on a terminal: each change is asked for, and only what was agreed to is
// done. It runs in a scratch home, with a stand-in crontab on PATH that keeps its table
// there, and without a user manager or a session bus, as in CI.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e_support.h"

namespace {

using namespace test_support;

class SetupRun : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    home_ = directory_ / "home";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(directory_ / "bin");
    const std::filesystem::path crontab = directory_ / "bin" / "crontab";
    std::ofstream(crontab) << "#!/bin/sh\n"
                              "[ \"$1\" = -l ] && { cat \"$HOME/crontab\" 2>/dev/null && exit;\n"
                              "  echo \"no crontab for you\" >&2; exit 1; }\n"
                              "cat >\"$HOME/crontab\"\n";
    std::filesystem::permissions(crontab, std::filesystem::perms::owner_all);
  }

  // Waits until the program has asked `count` questions in all.
  void wait_for_questions(std::size_t count) {
    const auto asked = [&] {
      std::size_t n = 0;
      for (std::size_t at = 0; (at = session_.output().find("(y/N) ", at)) != std::string::npos;
           ++at)
        ++n;
      return n >= count;
    };
    ASSERT_TRUE(session_.wait_until(asked, e2e::kTimeout)) << session_.output();
  }

  std::filesystem::path home_;
};

TEST_F(SetupRun, OnATerminalOnlyWhatWasAgreedToIsDone) {
  RunOptions options;
  options.args = {"setup"};
  options.env = {"HOME=" + home_.string(),
                 "PATH=" + (directory_ / "bin").string() + ":/usr/bin:/bin"};
  options.unset = {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};
  options.stdout_path = (directory_ / "steps.txt").string();
  start_program(options);
  // The data folder: yes; environment.d: no; the units: yes; the crontab line: no.
  std::size_t asked = 0;
  for (const char* answer : {"y\r", "n\r", "yes\r", "\r"}) {
    wait_for_questions(++asked);
    session_.send(answer);
  }
  expect_exit(1);
  struct stat data;
  ASSERT_EQ(::stat((home_ / "dates").c_str(), &data), 0);
  EXPECT_EQ(data.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(home_ / ".config" / "environment.d"));
  EXPECT_TRUE(std::filesystem::exists(home_ / ".local/share/systemd/user/kalendro-notify.timer"));
  EXPECT_FALSE(std::filesystem::exists(home_ / "crontab"));
  std::ifstream steps(options.stdout_path);
  const std::string said{std::istreambuf_iterator<char>(steps), std::istreambuf_iterator<char>()};
  EXPECT_NE(said.find("the events' folder: " + (home_ / "dates").string() + " made\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("notification units: written to "), std::string::npos) << said;
  EXPECT_EQ(said.find("kalendro.conf written"), std::string::npos) << said;
}

}  // namespace
