/*
 * Checks the exact wording of failures without touching a file: tables of hand-built FileFailure
 * and RuntimeError values go through failure_text and failure_line and are compared with whole
 * expected strings. The system's part of those strings comes from strerror, so they match only
 * where it gives these English messages. Quoting and the fallback to the event file's name are
 * checked through the same calls.
 */
#include "commands/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "eventfile/links.h"

namespace commands {
namespace {

using base::FileFailure;
using Op = base::FileOperation;

// The words of every kind of returned failure, as the commands print them after the name.
TEST(FailureText, SaysTheReasonAndWhatWasBeingDone) {
  struct Case {
    const char* name;
    FileFailure failure;
    std::string expected;
  };
  // The initializers run operation, errno or refusal code, step, name; a row that leaves out the
  // step expects no brackets. The refused_path rows take their step from that function: ELOOP and
  // EACCES get one, a foreign link gets none.
  const Case cases[] = {
      {"errno and step", {Op::write, ENOSPC, "writing"}, "No space left on device (writing)"},
      {"errno alone", {Op::open, ENOENT}, "No such file or directory"},
      {"a folder being made", {Op::create, EACCES, "making it"}, "Permission denied (making it)"},
      {"foreign link",
       {Op::status, eventfile::kForeignLink},
       "a symlink of another user, not followed"},
      {"foreign folder",
       {Op::open, eventfile::kForeignFolder},
       "a folder of another user, not written in"},
      {"shared folder",
       {Op::open, eventfile::kFolderOthersWrite},
       "a folder that others may write in, not written in"},
      {"no plain file, with the way out",
       {Op::open, eventfile::kNotPlainFile, "leave out --output to write to standard output"},
       "not a plain file (leave out --output to write to standard output)"},
      {"no folder", {Op::status, kNotFolder}, "not a folder"},
      {"another user's sync folder",
       {Op::status, kOthersSyncFolder},
       "another user's folder; not synced"},
      // A path refused on the way says what was being done only for the system's reasons.
      {"path: a link loop", eventfile::refused_path(ELOOP),
       "Too many levels of symbolic links (following its link)"},
      {"path: refused by the system", eventfile::refused_path(EACCES),
       "Permission denied (looking at it)"},
      {"path: a foreign link", eventfile::refused_path(eventfile::kForeignLink),
       "a symlink of another user, not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_text(c.failure), c.expected);
  }
}

TEST(FailureLine, NamesTheFileQuotedOrTheNameGivenForIt) {
  const FileFailure failure{Op::remove, ENOENT, "removing it", "cal/a\x1b.ics"};
  // The byte 0x1b in the name comes out as a backslash and an e, so a terminal showing the line
  // does not act on it.
  EXPECT_EQ(failure_line(failure), "cal/a\\e.ics: No such file or directory (removing it)");
  // The given name replaces the failure's own, while the reason and the step stay.
  EXPECT_EQ(failure_line(failure, "out.ics"), "out.ics: No such file or directory (removing it)");
}

// A run-time error: its number's message, then what the system's reason means for the user.
TEST(FailureText, OfARunTimeErrorSaysTheNumbersMessageAndTheReason) {
  namespace e = base::error;
  struct Case {
    const char* name;
    int number;
    std::optional<FileFailure> failure;
    std::string expected;
  };
  // Errno 0 must leave no second colon, and EWOULDBLOCK must give the lock's own sentence instead
  // of strerror's. EACCES appears twice: on write it adds the read-only hint, on open it adds
  // nothing. The row without a failure and the one with a nameless failure both fall back to
  // reminder.dat.
  const Case cases[] = {
      {"no file: the event file", e::kOverflow, std::nullopt, "reminder.dat: Overflow"},
      {"no reason given", e::kDiskFull, FileFailure{Op::write, 0, "", "a.dat"}, "a.dat: Disk full"},
      {"held lock", e::kPermissionDenied, FileFailure{Op::lock, EWOULDBLOCK, "", "reminder.dat"},
       "reminder.dat: Permission denied: the file is locked by another program"},
      {"read-only file", e::kPathFileAccessError, FileFailure{Op::write, EACCES, "", "a.dat"},
       "a.dat: Path/File access error: Permission denied (the file is read-only)"},
      {"read-only folder", e::kPermissionDenied, FileFailure{Op::rename, EPERM, "", "a.dat"},
       "a.dat: Permission denied: Operation not permitted (the directory is read-only)"},
      {"refused at open", e::kPathFileAccessError, FileFailure{Op::open, EACCES, "", "a.dat"},
       "a.dat: Path/File access error: Permission denied"},
      {"nameless file", e::kDiskFull, FileFailure{Op::write, ENOSPC},
       "reminder.dat: Disk full: No space left on device"},
      {"a name to quote", e::kFileNotFound, FileFailure{Op::remove, ENOENT, "", "\x7f"},
       "\\x7f: File not found: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument stays empty: the expected text comes from the number and the failure
    // alone.
    EXPECT_EQ(failure_text(base::RuntimeError(c.number, {}, c.failure)), c.expected);
  }
}

}  // namespace
}  // namespace commands
