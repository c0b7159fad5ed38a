/*
 * Checks the command-line answers by exit status and exact bytes written, then the form of the two
 * texts. The table test goes through run, which builds an argv, lets handle_arguments write to a
 * temporary file and reads that file back. Its expected output comes from usage_text and
 * version_text, so it proves which text is chosen, not what the text says; the last two tests look
 * at the wording's form.
 */
#include "screens/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace screens {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Outcome {
  std::optional<int> status;
  std::string written;
};

// argv points into the strings of args, which therefore must stay unchanged until the call is
// over. The closing null is not counted, as in main, so an empty list gives argc 0.
Outcome run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  File out(std::tmpfile());
  EXPECT_NE(out, nullptr);
  Outcome outcome;
  outcome.status = handle_arguments(static_cast<int>(args.size()), argv.data(), out.get());
  // A stream just written to must be repositioned before it is read, and reading has to start at
  // the first byte.
  std::rewind(out.get());
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out.get())) > 0)
    outcome.written.append(buffer, n);
  return outcome;
}

TEST(HandleArguments, AnswersHelpAndVersionAndIgnoresEverythingElse) {
  const std::string help(usage_text());
  const std::string version(version_text());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<int> status;
    std::string written;
  };
  const Case cases[] = {
      {"no arguments", {"kalendro"}, std::nullopt, ""},
      {"help", {"kalendro", "--help"}, 0, help},
      {"version", {"kalendro", "--version"}, 0, version},
      {"unknown argument starts the program", {"kalendro", "notes.txt"}, std::nullopt, ""},
      {"request after an ignored argument", {"kalendro", "x", "--version"}, 0, version},
      {"first request wins", {"kalendro", "--version", "--help"}, 0, version},
      {"first request wins, other order", {"kalendro", "--help", "--version"}, 0, help},
      {"short form is not a request", {"kalendro", "-h"}, std::nullopt, ""},
      {"case matters", {"kalendro", "--HELP"}, std::nullopt, ""},
      {"no value form", {"kalendro", "--help=all"}, std::nullopt, ""},
      {"program name is not an argument", {"--help"}, std::nullopt, ""},
      {"empty argv", {}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = run(c.args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.written, c.written);
  }
}

TEST(HandleArguments, FailsWhenTheTextCannotBeWritten) {
  for (const char* request : {"--help", "--version"}) {
    SCOPED_TRACE(request);
    // On Linux each write to /dev/full fails as if the disk were full. The short version text can
    // wait in the stream's buffer, so its failure may show only at the flush.
    File full(std::fopen("/dev/full", "w"));
    ASSERT_NE(full, nullptr);
    std::string arg0 = "kalendro", arg1 = request;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    EXPECT_EQ(handle_arguments(2, argv, full.get()), 1);
  }
}

TEST(VersionText, IsTheNameAndADottedVersionOnOneLine) {
  const std::string text(version_text());
  // regex_match must cover the whole text, so a second line or a missing newline fails.
  EXPECT_TRUE(std::regex_match(text, std::regex("kalendro [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
}

TEST(UsageText, FitsAnEightyColumnTerminal) {
  std::istringstream lines{std::string(usage_text())};
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    ++row;
    // getline removes the newline, so this counts only the line's own characters; 79 leaves the
    // last column free.
    EXPECT_LE(line.size(), 79u) << "line " << row << ": " << line;
    // A tab counts as one character but can fill several columns, which would defeat the length
    // check.
    EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << row;
  }
  // getline returns the last line with or without its newline, so the ending needs its own check.
  EXPECT_EQ(usage_text().back(), '\n');
}

}  // namespace
}  // namespace screens
