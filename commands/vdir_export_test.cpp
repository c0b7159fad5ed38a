// export --format vdir and import of a folder, on real folders.
#include "commands/vdir_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "interchange/export.h"

namespace commands {
namespace {

// A std::map walks its keys in order, so the result is sorted. Tests that compare it must sort
// their expected names first.
std::vector<std::string> names(const std::map<std::string, Seen>& files) {
  std::vector<std::string> names;
  for (const auto& [name, seen] : files) names.push_back(name);
  return names;
}

// Every file's time an hour back, so that a rewrite shows even within the same second.
void age(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The first time is that of the last access, which UTIME_OMIT leaves alone; the second is the
    // modification time, set 3600 seconds before now.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    // The flag stamps a symlink itself and not the file it points at. A failed ASSERT returns from
    // this helper alone; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

// Builds the expected name from event_uid plus ".ics", as write_vdir does with the UID it is
// handed. `occurrence` tells identical records apart: the second copy of a record has 2.
std::string item_name(int month, int day, int year, std::string_view text, int occurrence = 1) {
  return interchange::event_uid(event_record(month, day, year, text), occurrence) + ".ics";
}

// BDAY is the fourth line of the card. The import test relies on this when it expects a bad date
// to be reported at ":4:", so a line put in before it changes those messages.
std::string vcard(const std::string& name, const std::string& birthday) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:" + birthday + "\r\nEND:VCARD\r\n";
}

// The fixture only names the folder `cal` and does not make it. A test that exports there first
// therefore sees a "created" line, unless it makes the folder itself.
class VdirTest : public CommandTest {
 protected:
  Result export_to(const std::string& folder) {
    return run({"export", "--format", "vdir", "--output", folder});
  }
  std::string cal = ws.dir.file("cal");
};

// Three runs over one folder: the first makes it, the second has a later clock and the same events
// and must touch nothing, the third drops one event and adds another.
TEST_F(VdirTest, OneFilePerEventAndLaterRunsChangeOnlyWhatChanged) {
  // Four records but three files: the first and third are identical and become occurrences 1 and
  // 2, while the last, with a zero date and no text, gives no file.
  write_events({event_bytes(3, 7, 1990, "Anna"), event_bytes(12, 25, 0, "Xmas"),
                event_bytes(3, 7, 1990, "Anna"), event_bytes(0, 0, 0, "")});
  // 1'800'000'000 seconds after the epoch is 2027-01-15 08:00:00 UTC, the DTSTAMP looked for
  // below.
  clock.set_now(1'800'000'000);
  const Result first = export_to(cal);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "");
  // The note about the new folder goes to standard error, and standard output stays empty.
  EXPECT_EQ(first.err, "kalendro: created " + cal + "\n");
  const std::string anna = item_name(3, 7, 1990, "Anna");
  const std::string anna2 = item_name(3, 7, 1990, "Anna", 2);
  const std::string xmas = item_name(12, 25, 0, "Xmas");
  std::map<std::string, Seen> before = seen_in(cal);
  std::vector<std::string> expected = {anna, anna2, xmas};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(before), expected);
  EXPECT_NE(before[xmas].bytes.find("SUMMARY:Xmas\r\n"), std::string::npos);
  EXPECT_NE(before[xmas].bytes.find("DTSTAMP:20270115T080000Z\r\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(cal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u) << "a new folder is the user's alone";

  // The snapshot is taken again after the ageing, so that the next run is compared with the aged
  // files and not with the fresh ones.
  age(cal);
  before = seen_in(cal);
  clock.set_now(1'900'000'000);  // a later run: every DTSTAMP would differ
  const Result again = export_to(cal);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(seen_in(cal), before) << "no file rewritten, not even in place";

  // The identical pair moves to second and third place in the event file, but its occurrence
  // numbers and its order within the date stay the same. Both files must therefore come through
  // untouched.
  write_events({event_bytes(1, 1, 0, "New year"), event_bytes(3, 7, 1990, "Anna"),
                event_bytes(3, 7, 1990, "Anna")});
  const Result changed = export_to(cal);
  EXPECT_EQ(changed.status, 0);
  EXPECT_EQ(changed.err, "");
  std::map<std::string, Seen> after = seen_in(cal);
  const std::string new_year = item_name(1, 1, 0, "New year");
  expected = {new_year, anna, anna2};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(after), expected) << "Xmas gone, New year new";
  EXPECT_EQ(after[anna], before[anna]);
  EXPECT_EQ(after[anna2], before[anna2]);
  // The clock still stands at 1'900'000'000, which is 2030-03-17 17:46:40 UTC. Only the file
  // written in this run carries that time.
  EXPECT_NE(after[new_year].bytes.find("DTSTAMP:20300317T174640Z\r\n"), std::string::npos);
}

// Covers the ways a file can stop being provably ours: a second hard link, another PRODID, a
// symlink in its place. Entries the export never made stand beside them, and a run that no longer
// wants those events must keep them all.
TEST_F(VdirTest, WhatKalendroCannotProveItsOwnIsKeptAndNamed) {
  write_events({event_bytes(12, 25, 0, "Xmas"), event_bytes(5, 5, 0, "Gone"),
                event_bytes(6, 6, 0, "Linked"), event_bytes(7, 7, 0, "Edited")});
  ASSERT_EQ(export_to(cal).status, 0);
  const std::string linked = item_name(6, 6, 0, "Linked");
  const std::string edited = item_name(7, 7, 0, "Edited");
  const std::string gone = item_name(5, 5, 0, "Gone");
  // Each of these was once an export's own file, then became someone else's as well.
  ASSERT_EQ(::link((cal + "/" + linked).c_str(), ws.dir.file("second-name").c_str()), 0);
  std::string text = *read_file(cal + "/" + edited);
  // 32 is the length of the PRODID line being replaced. The file keeps its name and its event, so
  // the changed PRODID is the one thing that can give it away. Were the line missing, find would
  // return npos and replace would throw.
  text.replace(text.find("PRODID:-//Kalendro//Kalendro//EN"), 32, "PRODID:-//Phone//EN");
  write_file(cal + "/" + edited, text);
  // Our own file moves out and a symlink takes its name. Read through the link, the content would
  // still pass as ours, so the entry has to be refused for being a link.
  std::filesystem::rename(cal + "/" + gone, ws.dir.file("outside.ics"));
  std::filesystem::create_symlink(ws.dir.file("outside.ics"), cal + "/" + gone);
  write_file(cal + "/notes.ics", "mine");
  write_file(cal + "/displayname", "Dates");
  write_file(cal + "/.leftover.ics.kalendro-1", "half");
  std::filesystem::create_directory(cal + "/sub");
  const std::map<std::string, Seen> before = seen_in(cal);

  // With one event left, the linked, edited and replaced files belong to no event. They would be
  // removed if own_content accepted them, which makes this the run that puts them at risk.
  write_events({event_bytes(12, 25, 0, "Xmas")});
  const Result got = export_to(cal);
  EXPECT_EQ(got.status, 0) << "others' files are no failure";
  // "displayname" is missing here on purpose: is_folder_setting keeps it out of the warnings,
  // although it is left alone like the others.
  std::vector<std::string> named = {
      ".leftover.ics.kalendro-1", gone, linked, edited, "notes.ics", "sub"};
  std::sort(named.begin(), named.end());  // the folder's name order
  std::string expected_err;
  for (const std::string& name : named) {
    expected_err += "kalendro: " + cal + "/" + name + ": not written by Kalendro, left alone\n";
  }
  EXPECT_EQ(got.err, expected_err) << "a folder setting of the syncer is not named";
  EXPECT_EQ(seen_in(cal), before) << "all kept as they were";

  // A name is anyone's: it reaches the terminal with its control codes escaped.
  write_file(cal + "/\x1b]0;owned\a.ics", "");
  // ESC is byte 0x1b, below the printable characters, so this name sorts first and its line comes
  // ahead of the earlier ones. The expected text holds a backslash and a letter in place of each
  // control byte.
  EXPECT_EQ(export_to(cal).err, "kalendro: " + cal +
                                    "/\\e]0;owned\\a.ics: not written by Kalendro, left alone\n" +
                                    expected_err);
  // The file behind the symlink must outlive both runs as well, not just the link.
  EXPECT_TRUE(read_file(ws.dir.file("outside.ics")).has_value());
}

// Here the entry stands under a name that an event needs, so it takes the `taken` path of
// write_vdir: the warning also says that the event is not exported, and the status stays 0.
TEST_F(VdirTest, SomeoneElsesFileUnderAnEventsNameIsNamedAndEverythingElseWritten) {
  write_events({event_bytes(12, 25, 0, "Xmas"), event_bytes(1, 1, 0, "New year")});
  const std::string xmas = item_name(12, 25, 0, "Xmas");
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
  };
  // A genuine item, made by exporting the same event file from a second workspace. The link cases
  // use it so that the content would pass as ours, and only the kind of entry or its link count
  // can refuse it.
  const std::string own_copy = ws.dir.file("own-copy.ics");
  {
    Workspace other;
    write_file(other.event_path(), *file());
    ASSERT_EQ(run({"export", "-f", "vdir", "-o", other.dir.file("c")}, &other.fs).status, 0);
    // Copied out while `other` still exists, since its folder is needed as the source. The copy is
    // a new file with a link count of one.
    std::filesystem::copy_file(other.dir.file("c/" + xmas), own_copy);
  }
  // Each function puts one kind of entry at the path it is given. An ASSERT inside such a function
  // ends that function alone, not the loop below.
  const Case cases[] = {
      {"another program's calendar",
       [](const std::string& p) { write_file(p, "BEGIN:VCALENDAR"); }},
      {"a symlink to one of our files",
       [&](const std::string& p) { std::filesystem::create_symlink(own_copy, p); }},
      {"a second name of one of our files",
       [&](const std::string& p) { ASSERT_EQ(::link(own_copy.c_str(), p.c_str()), 0); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from an empty folder that already exists, so no "created" line mixes with
    // the warning. remove_all deletes a symlink and not its target, and deleting the hard link
    // brings own_copy back to one link for later use.
    std::filesystem::remove_all(cal);
    std::filesystem::create_directory(cal);
    c.make(cal + "/" + xmas);
    const std::map<std::string, Seen> before = seen_in(cal);
    const Result got = export_to(cal);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "kalendro: " + cal + "/" + xmas +
                           ": not written by Kalendro, left alone; its event is not exported\n");
    std::map<std::string, Seen> after = seen_in(cal);
    EXPECT_EQ(after[xmas], before.at(xmas)) << "someone else's file is left as it was";
    EXPECT_TRUE(after.contains(item_name(1, 1, 0, "New year"))) << "the other event is written";
    // Two entries are the planted one and the other event's file, so a scratch file left behind
    // would show here too.
    EXPECT_EQ(after.size(), 2u);
  }
}

// A rewrite must not disturb a reader that has the old file open, must keep the file's permissions
// and must not trip over the scratch file of an earlier run.
TEST_F(VdirTest, AFileIsRewrittenThroughAScratchFileRenamedOverIt) {
  write_events({event_bytes(12, 25, 0, "Xmas")});
  ASSERT_EQ(export_to(cal).status, 0);
  const std::string path = cal + "/" + item_name(12, 25, 0, "Xmas");
  const std::string exported = *read_file(path);
  // Still our own file, but no longer what the export writes (as after an export with other
  // settings).
  std::string older = exported;
  // 18 is the length of TRANSP:TRANSPARENT. The PRODID stays, so the file still counts as ours,
  // but its text differs from the new export by more than the DTSTAMP and it has to be rewritten.
  older.replace(older.find("TRANSP:TRANSPARENT"), 18, "TRANSP:OPAQUE");
  write_file(path, older);
  // A mode that neither 0600 nor 0666 less the usual umask of 022 would give, so finding 0640
  // after the run shows that it was carried over from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string leftover = cal + "/." + item_name(12, 25, 0, "Xmas") + ".kalendro-1";
  write_file(leftover, "a killed export's");
  // An open descriptor stays with the file it was opened on. After a rename it still reads the old
  // bytes, whereas a rewrite in place would show it the new ones.
  const int reader = ::open(path.c_str(), O_RDONLY);  // a syncer reading at that moment
  ASSERT_GE(reader, 0);

  const Result got = export_to(cal);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(read_file(path), exported);
  // One byte more than the old text, so that a longer file would show as a longer read instead of
  // being cut to a matching length.
  std::string seen(older.size() + 1, '\0');
  const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
  ::close(reader);
  // A failed pread gives -1, which is turned into a length of 0. The comparison then fails plainly
  // instead of casting -1 to a huge size.
  EXPECT_EQ(seen.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), older)
      << "the open file is the old one, whole: the new one took the name";
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(leftover), "a killed export's") << "an existing scratch name is passed over";
  // The two entries are the item and the planted leftover.
  EXPECT_EQ(seen_in(cal).size(), 2u) << "no scratch file of this run left behind";
}

// A file size limit makes the kernel refuse the scratch file's write (EFBIG, with SIGXFSZ
// ignored), as a full disk would.
TEST_F(VdirTest, AWriteThatFailsLeavesTheOldFileAndNoScratchFile) {
  // The item is changed after its export just as in the test above, so the next run has to write
  // and cannot leave the file as it is.
  write_events({event_bytes(12, 25, 0, "Xmas")});
  ASSERT_EQ(export_to(cal).status, 0);
  const std::string name = item_name(12, 25, 0, "Xmas");
  std::string older = *read_file(cal + "/" + name);
  older.replace(older.find("TRANSP:TRANSPARENT"), 18, "TRANSP:OPAQUE");
  write_file(cal + "/" + name, older);
  const std::map<std::string, Seen> before = seen_in(cal);

  struct rlimit limit {};
  // The limit is read first because its hard value goes into the small one unchanged: a hard limit
  // once lowered cannot be raised again without privilege. The same struct puts everything back
  // after the run.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Short of the new file by one byte; the messages of the run are shorter.
  const struct rlimit small = {older.size() - 1, limit.rlim_max};
  // Ignored before the limit falls. By default SIGXFSZ ends the process, and the write would never
  // get to return EFBIG.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The expectations wait until the limit and the handler are restored. A fatal assertion in
  // between would return early and leave the small limit on the rest of the test program.
  const Result got = export_to(cal);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "kalendro: " + cal + "/" + name + ": File too large (writing)\n");
  EXPECT_EQ(seen_in(cal), before) << "the old file as it was, and no scratch file left";
}

// Tries one export for each kind of target folder: a plain file, missing parents, links, and
// folders that others own or may write in. A refusal must leave the folder empty, and an accepted
// path must end up holding the item.
TEST_F(VdirTest, TheFolderIsMadeOrFollowedOnlyWhereThatIsSafe) {
  write_events({event_bytes(12, 25, 0, "Xmas")});
  const std::string xmas = item_name(12, 25, 0, "Xmas");
  write_file(ws.dir.file("plain"), "x");
  std::filesystem::create_directory(ws.dir.file("target"));
  // The target is relative, so it counts from the folder the link is in and not from the working
  // directory.
  std::filesystem::create_symlink("target", ws.dir.file("mine"));
  std::filesystem::create_directory(ws.dir.file("shared"));
  // The mode is set separately because the umask would take bits away from one given when the
  // folder is made.
  ASSERT_EQ(::chmod(ws.dir.file("shared").c_str(), 0777), 0);
  const bool root = ::geteuid() == 0;  // only root gives a folder or a link away
  if (root) {
    std::filesystem::create_directory(ws.dir.file("grouped"));
    ASSERT_EQ(::chmod(ws.dir.file("grouped").c_str(), 0770), 0);
    // The owner stays the same and just the group changes, so the write permission of the group is
    // all that can get this folder refused.
    ASSERT_EQ(::chown(ws.dir.file("grouped").c_str(), ::geteuid(), 4242), 0);
    std::filesystem::create_directories(ws.dir.file("planted/cal"));
    std::filesystem::create_symlink("planted", ws.dir.file("theirs"));
    // lchown gives away the link itself; chown would follow it and change "planted" instead.
    // "planted" keeps its owner, so the link is the only foreign thing on that path.
    ASSERT_EQ(::lchown(ws.dir.file("theirs").c_str(), 4242, 4242), 0);
    std::filesystem::create_directory(ws.dir.file("foreign"));
    ASSERT_EQ(::chown(ws.dir.file("foreign").c_str(), 4242, 4242), 0);
  }
  const std::string foreign_link = "a symlink of another user, not followed";
  // `err` is a pattern: its first "%" is replaced by the full path as it was passed to the export,
  // with any trailing slash kept.
  struct Case {
    std::string folder;  // relative to the workspace
    bool needs_root;
    int status;
    std::string err;  // "%" stands for the folder's path
  };
  // "missing/cal" expects two notes, the parent first. "slash/" spells its path out instead of
  // using "%", because the note names the folder without the slash. "theirs/" must be refused like
  // "theirs": a trailing slash must not get the link followed.
  const Case cases[] = {
      {"plain", false, 1, "kalendro: %: Not a directory (opening it)\n"},
      {"missing/cal", false, 0,
       "kalendro: created " + ws.dir.file("missing") + "\nkalendro: created %\n"},
      {"mine", false, 0, ""},
      {"slash/", false, 0, "kalendro: created " + ws.dir.file("slash") + "\n"},
      {"shared", false, 1, "kalendro: %: a folder that others may write in, not written in\n"},
      {"grouped", true, 1, "kalendro: %: a folder that others may write in, not written in\n"},
      {"foreign", true, 1, "kalendro: %: a folder of another user, not written in\n"},
      {"theirs", true, 1, "kalendro: %: " + foreign_link + "\n"},
      {"theirs/", true, 1, "kalendro: %: " + foreign_link + "\n"},
      {"theirs/cal", true, 1, "kalendro: %: " + foreign_link + "\n"},
      {"theirs/new/cal", true, 1, "kalendro: %: " + foreign_link + "\n"},
  };
  for (const Case& c : cases) {
    // Without root the foreign owners could not be set up, so the expected refusals could not come
    // about.
    if (c.needs_root && !root) continue;
    const std::string folder = ws.dir.file(c.folder);
    SCOPED_TRACE(folder);
    const Result got = export_to(folder);
    EXPECT_EQ(got.status, c.status);
    std::string err = c.err;
    if (const auto at = err.find('%'); at != std::string::npos) err.replace(at, 1, folder);
    EXPECT_EQ(got.err, err);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(ws.dir.file("mine")));
  // The item must turn up in the link's target while "mine" itself is still a link, which shows
  // that the link was followed and not replaced by a folder.
  EXPECT_TRUE(read_file(ws.dir.file("target/" + xmas)).has_value()) << "the user's link followed";
  EXPECT_TRUE(read_file(ws.dir.file("slash/" + xmas)).has_value());
  for (const char* made : {"missing", "missing/cal", "slash"}) {
    struct stat st {};
    ASSERT_EQ(::stat(ws.dir.file(made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made << ": a made folder is the user's alone";
  }
  EXPECT_TRUE(read_file(ws.dir.file("missing/cal/" + xmas)).has_value());
  EXPECT_TRUE(std::filesystem::is_empty(ws.dir.file("shared")));
  EXPECT_TRUE(std::filesystem::is_empty(ws.dir.file("grouped")));
  if (root) {
    EXPECT_TRUE(std::filesystem::is_empty(ws.dir.file("foreign")));
    // "planted/cal" could be reached through the foreign link, so its being empty shows that a
    // link in the middle of a path is refused as well as one at its end.
    EXPECT_TRUE(std::filesystem::is_empty(ws.dir.file("planted/cal")));
    EXPECT_FALSE(std::filesystem::exists(ws.dir.file("planted/new"))) << "nothing made through it";
  }
}

// An item of ours is small; a file as large as 64 KiB and more is not read whole, so it is
// no file Kalendro can prove it wrote, whatever it says, and it stays.
TEST_F(VdirTest, AFileLargerThanAnyItemIsNotTakenForOurs) {
  // Both rounds use the same item and differ by a single byte of padding, so the size alone
  // decides whether the file is removed or kept.
  const std::string xmas = item_name(12, 25, 0, "Xmas");
  struct Case {
    const char* name;
    std::size_t size;
    bool kept;
  };
  // The limit is inclusive: a file of 65536 bytes is still read, known as ours and removed, while
  // one of 65537 is kept and named.
  const Case cases[] = {{"at the limit", 64 * 1024, false},
                        {"past the limit", 64 * 1024 + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(cal);
    write_events({event_bytes(12, 25, 0, "Xmas"), event_bytes(6, 1, 0, "June")});
    ASSERT_EQ(export_to(cal).status, 0);
    std::string padded = *read_file(cal + "/" + xmas);
    const std::string pad = "X-PAD:\r\n";
    // The property without its value takes 8 bytes, line end included, and the rest is filled with
    // "x". An item of 500 bytes would need 65536 - 500 - 8 = 65028 of them to reach the limit
    // exactly.
    padded.insert(padded.find("END:VEVENT"),
                  "X-PAD:" + std::string(c.size - padded.size() - pad.size(), 'x') + "\r\n");
    ASSERT_EQ(padded.size(), c.size);
    write_file(cal + "/" + xmas, padded);
    // The padded item's event is dropped, so the next run would remove the file if it could tell
    // that it is ours.
    write_events({event_bytes(6, 1, 0, "June")});
    const Result got = export_to(cal);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(read_file(cal + "/" + xmas).has_value(), c.kept);
    EXPECT_EQ(
        got.err,
        c.kept ? "kalendro: " + cal + "/" + xmas + ": not written by Kalendro, left alone\n" : "");
  }
}

// Two reasons to stop before anything in the folder changes: no event file to export from, and a
// lock held by someone else. One snapshot serves for both.
TEST_F(VdirTest, NoEventFileOrAnotherExportAtWorkLeavesTheFolderAlone) {
  std::filesystem::create_directory(cal);
  write_file(cal + "/" + item_name(12, 25, 0, "Xmas"), "stands for an export's file");
  const std::map<std::string, Seen> before = seen_in(cal);
  // No event file has been written yet in this test. Taking that for an empty calendar would make
  // every exported file look like one whose event is gone.
  const Result missing = export_to(cal);
  EXPECT_EQ(missing.status, 1) << "no file is not no events: the server would lose them all";
  EXPECT_TRUE(missing.err.starts_with("kalendro: no reminder.dat in ")) << missing.err;

  write_events({event_bytes(1, 1, 0, "New year")});
  // flock belongs to the open file and not to the process, so this descriptor shuts out the export
  // even when both run in the same process.
  const int held = ::open(cal.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const Result locked = export_to(cal);
  ::close(held);
  EXPECT_EQ(locked.status, 1);
  // The run has to give up with a message instead of waiting for as long as the lock is held.
  EXPECT_EQ(locked.err, "kalendro: " + cal + ": Resource temporarily unavailable (locking it)\n");
  EXPECT_EQ(seen_in(cal), before);
}

// The events stay the same between the two runs and only the option changes, so both files must be
// rewritten on account of their text alone.
TEST_F(VdirTest, AnAlarmGoesIntoEveryFileAndLeavesWithIt) {
  write_events({event_bytes(12, 25, 0, "Xmas"), event_bytes(3, 7, 1990, "Anna")});
  // One flag per file, in name order, telling whether it holds an alarm.
  const auto alarms = [&] {
    std::vector<bool> found;
    for (const auto& [name, seen] : seen_in(cal)) {
      found.push_back(seen.bytes.find("BEGIN:VALARM") != std::string::npos);
    }
    return found;
  };
  ASSERT_EQ(run({"export", "-f", "vdir", "-o", cal, "--alarm", "-15h"}).status, 0);
  EXPECT_EQ(alarms(), (std::vector<bool>{true, true}));
  ASSERT_EQ(export_to(cal).status, 0);
  EXPECT_EQ(alarms(), (std::vector<bool>{false, false})) << "a changed text is rewritten";
}

// Nine readable events lie in the folder and two of them are the same birthday, hence the "8
// added, 1 already there" below. The later parts reuse the folder and add bad files to it one step
// at a time.
TEST_F(VdirTest, ImportOfAFolderTakesItsContactsAndCalendarsInNameOrder) {
  const std::string folder = ws.dir.file("contacts");
  std::filesystem::create_directory(folder);
  write_file(folder + "/b.vcf", vcard("Bo", "--0505"));
  // The extension is in capitals and must still count. The second card repeats the one in b.vcf,
  // which gives the single duplicate.
  write_file(folder + "/a.VCF", vcard("Anna", "1990-03-07") + vcard("Bo", "--0505"));
  write_file(folder + "/c.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
             "DTSTAMP:20200101T000000Z\r\nDTSTART;VALUE=DATE:20001224\r\nRRULE:FREQ=YEARLY\r\n"
             "SUMMARY:Eve\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // None of these is an item: a syncer's scratch file, notes, a folder.
  write_file(folder + "/.b.vcf.tmp.vcf", "half");
  write_file(folder + "/notes.txt", "not a card");
  std::filesystem::create_directory(folder + "/d.vcf");
  const std::string a = folder + "/a.VCF", b = folder + "/b.vcf", c = folder + "/c.ics";
  // More cards, made out of order, so that a folder listed as it lies shows.
  for (const char* name : {"m4", "m1", "m5", "m3", "m2"}) {
    write_file(folder + "/" + name + ".vcf", vcard(name, "--0606"));
  }

  // The trailing slash must make no difference. A dry run prints what would be added and must not
  // create the event file, which is checked right after.
  const Result dry = run({"import", "--dry-run", folder + "/"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out,
            "March 7  1990      Anna's birthday\nMay 5              Bo's birthday\n"
            "June 6             m1's birthday\nJune 6             m2's birthday\n"
            "June 6             m3's birthday\nJune 6             m4's birthday\n"
            "June 6             m5's birthday\nDecember 24  2000  Eve\n");
  EXPECT_FALSE(file().has_value());

  const Result got = run({"import", folder});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "kalendro: " + folder + ": 8 added, 1 already there, 0 skipped\n" +
                         "kalendro: created " + ws.event_path() + "\n")
      << "one line for the folder";
  const std::optional<Bytes> imported = file();
  // Now all nine events are already there, so the event file must keep its bytes.
  const Result again = run({"import", folder});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(file(), imported) << "nothing added twice";

  // February 30 does not exist, so this card is unreadable, and its BDAY line is the fourth.
  write_file(folder + "/e.vcf", vcard("Cy", "1985-02-30"));
  // A folder is a set of inputs: one bad file among them refuses them all when asked to.
  const Result bad = run({"import", "--strict", folder});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "kalendro: " + folder + "/e.vcf:4: February has no day 30\n");
  EXPECT_EQ(file(), imported);
  // Without --strict, the files that gave warnings are named in the folder's line.
  const Result warned = run({"import", folder, a});
  EXPECT_EQ(warned.err,
            "kalendro: " + folder + "/e.vcf:4: February has no day 30\n" + "kalendro: " + folder +
                ": 0 added, 9 already there, 1 skipped (1 unreadable); 1 warning, "
                "from " +
                folder + "/e.vcf\n" + "kalendro: " + a + ": 0 added, 2 already there, 0 skipped\n");
  write_file(folder + "/f.vcf", vcard("Di", "1985-04-31"));
  write_file(folder + "/g.vcf", vcard("Ed", "1985-04-32"));
  const Result more = run({"import", folder});
  // Only the end is compared, since the warnings for the three bad files come before the summary.
  // The summary names all three files, joined by a comma and "and".
  EXPECT_TRUE(
      more.err.ends_with(": 0 added, 9 already there, 3 skipped (3 unreadable); 3 "
                         "warnings in " +
                         folder + "/e.vcf, " + folder + "/f.vcf and " + folder + "/g.vcf\n"))
      << more.err;

  const std::string empty = ws.dir.file("empty");
  std::filesystem::create_directory(empty);
  // A folder with nothing to import is reported but is no failure, so the status is 0.
  const Result none = run({"import", empty});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "kalendro: " + empty + ": no .vcf or .ics files\n");
}

// A round trip: export, import into an empty workspace, and compare the event records byte for
// byte.
TEST_F(VdirTest, AnExportedFolderImportsAsTheSameEventFile) {
  // Identical events are two files; the events of a date lie in an order the names lose.
  write_events({event_bytes(2, 29, 0, "Leap"), event_bytes(3, 7, 1990, "Zoe"),
                event_bytes(3, 7, 1990, "Anna"), event_bytes(3, 7, 1990, "Anna"),
                event_bytes(3, 7, 0, "Max"), event_bytes(12, 25, 0, "Xmas")});
  const std::optional<Bytes> original = file();
  ASSERT_EQ(export_to(cal).status, 0);
  // Four records fall on March 7 and this one is the last of them in the event file, hence place
  // 4. The number lets an import restore an order that the file names do not hold.
  EXPECT_NE(
      read_file(cal + "/" + item_name(3, 7, 0, "Max")).value_or("").find("X-KALENDRO-PLACE:4\r\n"),
      std::string::npos);
  Workspace fresh;
  const Result got = run({"import", cal}, &fresh.fs);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "kalendro: " + cal + ": 6 added, 0 already there, 0 skipped\n" +
                         "kalendro: created " + ws.event_path() + "\n");
  // Record 1 is the file's own, not an event.
  const std::string events(original->begin() + eventfile::kRecordSize, original->end());
  EXPECT_EQ(read_file(fresh.event_path()).value_or("").substr(eventfile::kRecordSize), events);
  const Result again = run({"import", cal}, &fresh.fs);
  // The identical pair must be recognised as two events already present, so a second import adds
  // neither.
  EXPECT_EQ(again.err, "kalendro: " + cal + ": 0 added, 6 already there, 0 skipped\n");

  // A file of someone else's among them: the folder is a set of inputs, and a copy is a copy.
  write_file(cal + "/other.ics", read_file(cal + "/" + item_name(3, 7, 1990, "Anna", 2)).value());
  Workspace third;
  ASSERT_EQ(run({"import", cal}, &third.fs).status, 0);
  EXPECT_EQ(run({"list", "--format", "tsv"}, &third.fs).out.find("Anna\t2027-03-07\t76\t37\n3"),
            std::string::npos)
      << "one Anna";
}

}  // namespace
}  // namespace commands
