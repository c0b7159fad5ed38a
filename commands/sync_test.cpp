// sync on real folders: both directions, the summary and the dry run, bad folders and bad
// items, a lost state, a file changed while the sync runs, and a sync stopped at every call.
#include "commands/sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "base/runtime_error.h"
#include "commands/command_test_support.h"
#include "commands/messages.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "testing/crash_states.h"
#include "testing/fault_file_system.h"

namespace commands {
namespace {

// Gives the file name sync uses for the first event of these values: its UID with occurrence 1,
// plus the extension. Equal events are told apart by that number.
std::string item_name(int month, int day, int year, std::string_view text) {
  return interchange::event_uid(event_record(month, day, year, text), 1) + ".ics";
}

// A calendar item as a phone writes it.
std::string phone_item(std::string_view uid, std::string_view start, std::string_view summary,
                       std::string_view rule = "RRULE:FREQ=YEARLY\r\n") {
  // The rule brings its own line end, so an empty one drops the line whole and leaves an event
  // that does not repeat. SEQUENCE and X-PHONE make a rewrite of the file visible to a byte
  // comparison.
  return std::string(
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:")
      .append(uid)
      .append("\r\nDTSTART;VALUE=DATE:")
      .append(start)
      .append("\r\n")
      .append(rule)
      .append("SUMMARY:")
      .append(summary)
      .append("\r\nSEQUENCE:2\r\nX-PHONE:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// Only the first match is replaced. A missing `from` fails the test but still returns the text
// unchanged, so a file that no longer holds the expected words is noticed at once.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Runs sync against a folder `cal` beside the event file, both fresh for each test. The helpers
// that read, events() and item(), dereference what they get, so the file must exist; use file() or
// read_file() where it may be missing.
class SyncCommandTest : public CommandTest {
 protected:
  SyncCommandTest() { std::filesystem::create_directory(cal); }
  Result sync(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"sync", cal};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
  std::vector<eventfile::EventRecord> events() const { return events_in(*file()); }
  std::string item(const std::string& name) const { return *read_file(cal + "/" + name); }
  void put(const std::string& name, std::string_view bytes) const {
    write_file(cal + "/" + name, bytes);
  }
  std::string cal = ws.dir.file("cal");
};

constexpr std::string_view kQuiet =
    "kalendro: sync: 0 changed from the folder, 0 deleted, 0 added; 0 files written, 0 removed\n";

TEST_F(SyncCommandTest, BothWaysThenASecondSyncWritesNothing) {
  write_events({event_bytes(7, 3, 0, "Anna"), event_bytes(12, 24, 1980, "Tom")});
  const Result first = sync();
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err,
            "kalendro: sync: 0 changed from the folder, 0 deleted, 0 added; 2 files written, 0 "
            "removed\n");
  // The names come from the events as first written. Tom's file keeps its name when the phone
  // changes the summary, so `tom` still finds it after the third sync, when the event is gone.
  const std::string anna = item_name(7, 3, 0, "Anna"), tom = item_name(12, 24, 1980, "Tom");

  // The phone: a summary and a year edited in its own style, a delete, a new yearly event,
  // a meeting; the syncer's own settings beside them.
  put(tom, replaced(replaced(item(tom), "SUMMARY:Tom", "SUMMARY:Tom Berg"), "Kalendro//Kalendro",
                    "Phone//Phone"));
  // The state from the first sync lists this file, so its absence means a delete in the folder and
  // not an event still to be written.
  std::filesystem::remove(cal + "/" + anna);
  put("phone-1.ics", phone_item("phone-1", "19900214", "Valentine"));
  // A start with a time and no rule: not yearly, so it is named in the summary and left in place.
  // The two settings files after it lack the .ics ending and are not mentioned at all.
  put("meeting.ics", phone_item("m", "20270301T090000Z", "Dentist", ""));
  put("color", "#ff0000");
  put("displayname", "Dates");
  const Result second = sync();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err,
            "kalendro: sync: 1 changed from the folder, 1 deleted, 1 added; 0 files written, 0 "
            "removed; 1 left alone: meeting.ics (not a yearly event)\n");
  EXPECT_EQ(*file(), join({reserved_record_bytes(), event_bytes(2, 14, 1990, "Valentine"),
                           event_bytes(12, 24, 1980, "Tom Berg")}));
  EXPECT_EQ(item("phone-1.ics"), phone_item("phone-1", "19900214", "Valentine"))
      << "a file taken from the folder is not rewritten when it says what its event says";

  // Kalendro's own add and delete.
  write_events({event_bytes(2, 14, 1990, "Valentine"), event_bytes(9, 9, 0, "New")});
  // Tom Berg is missing from the new events and 9/9 is new, so one file goes and one is written;
  // Valentine matches its file and stays untouched.
  const Result third = sync();
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(third.err,
            "kalendro: sync: 0 changed from the folder, 0 deleted, 0 added; 1 file written, 1 "
            "removed; 1 left alone: meeting.ics (not a yearly event)\n");
  EXPECT_FALSE(read_file(cal + "/" + tom)) << "the deleted event's file is gone";
  EXPECT_TRUE(read_file(cal + "/" + item_name(9, 9, 0, "New")));

  const std::map<std::string, Seen> before = seen_in(cal);
  const Bytes dat = *file();
  const Result quiet = sync();
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, std::string(kQuiet.substr(0, kQuiet.size() - 1)) +
                           "; 1 left alone: meeting.ics (not a yearly event)\n");
  EXPECT_EQ(seen_in(cal), before) << "nothing rewritten, not even in place";
  EXPECT_EQ(*file(), dat);
}

TEST_F(SyncCommandTest, AFolderSyncedBeforeIsNotEmptiedByASyncWithoutTheEventFile) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  ASSERT_EQ(sync().status, 0);
  std::filesystem::remove(ws.event_path());
  const std::map<std::string, Seen> before = seen_in(cal);
  // With the event file gone, every event would look deleted and the folder would be emptied. The
  // sync refuses instead, and the refusal does not create an event file either.
  const Result r = sync();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kalendro: no reminder.dat in " + ws.dir.path() + ", but " + cal +
                       " was synced with one; nothing changed (name the folder of the events "
                       "with -C DIR or KALENDRO_DIR)\n");
  EXPECT_EQ(seen_in(cal), before);
  EXPECT_FALSE(file());
}

TEST_F(SyncCommandTest, ImportOfAFolderThatSyncKeepsSaysToUseSync) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  ASSERT_EQ(sync().status, 0);
  const Bytes dat = *file();
  const Result imported = run({"import", cal});
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.err,
            "kalendro: " + cal + ": a folder that sync keeps; use 'kalendro sync " + cal + "'\n");
  EXPECT_EQ(*file(), dat);
}

TEST_F(SyncCommandTest, ADryRunNamesEachChangeAndChangesNothing) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  put("phone-1.ics", phone_item("phone-1", "19900214", "Valentine"));
  const Bytes dat = *file();
  // The folder has not been synced before, so a real run would write Anna's file and the state.
  // After the dry run it holds the phone's item alone. The changes are listed on standard output,
  // the totals on standard error.
  const Result dry = sync({"--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "reminder.dat: add 2/14/1990 'Valentine' (from phone-1.ics)\nwrite " +
                         item_name(7, 3, 0, "Anna") + " (7/3 'Anna')\n");
  EXPECT_EQ(dry.err,
            "kalendro: sync: 0 changed from the folder, 0 deleted, 1 added; 1 file written, 0 "
            "removed (a dry run: nothing changed)\n");
  EXPECT_EQ(*file(), dat);
  EXPECT_EQ(names_in(cal), std::vector<std::string>{"phone-1.ics"});
}

// Refuses to list one folder, as the system does a folder the user may not read.
class Unlistable final : public eventfile::FileSystemWrapper {
 public:
  Unlistable(eventfile::FileSystem& real, std::string folder)
      : eventfile::FileSystemWrapper(real), folder_(std::move(folder)) {}
  eventfile::SysResult list_directory(std::string_view directory,
                                      std::vector<std::string>& names) override {
    // Trailing slashes are dropped before comparing, so "cal/" and "cal" are both refused;
    // `folder_` itself has to be given without one. Other folders go to the wrapped file system.
    std::string_view d = directory;
    while (d.ends_with('/')) d.remove_suffix(1);
    if (d == folder_) return eventfile::SysResult::failure(EACCES);
    return target().list_directory(directory, names);
  }

 private:
  std::string folder_;
};

TEST_F(SyncCommandTest, AFolderItCannotKeepFailsInOneLineAndChangesNothing) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  const Bytes dat = *file();
  write_file(ws.dir.file("plain"), "x");
  const std::string others = ws.dir.file("others");
  std::filesystem::create_directory(others);
  // Changing the owner takes root's rights, and ASSERT ends the test here without them: the case
  // below needs a folder that another user owns.
  ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"a file", {"sync", ws.dir.file("plain")}, 1, ws.dir.file("plain") + ": not a folder"},
      {"missing",
       {"sync", ws.dir.file("none")},
       1,
       ws.dir.file("none") + ": No such file or directory"},
      {"another user's", {"sync", others}, 1, others + ": another user's folder; not synced"},
      {"no folder", {"sync"}, 2, "sync: too few arguments"},
      {"two folders", {"sync", cal, cal}, 2, "sync: too many arguments"},
      {"a bad alarm",
       {"sync", cal, "--alarm", "soon"},
       2,
       "sync: --alarm takes an offset such as 9h, -15h or -1d, not 'soon'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    // Only the first line is compared, since a usage error is followed by a hint. Without a
    // newline find gives npos and substr keeps the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "kalendro: " + c.err);
    EXPECT_EQ(*file(), dat);
    EXPECT_TRUE(std::filesystem::is_empty(others));
  }
  // A folder that cannot be listed (root reads any folder: the refusal is made up).
  Unlistable unreadable(ws.fs, cal);
  // The wrapper takes the place of the real file system for this one run; sync has to stop at the
  // listing, before it writes a file or a state into the folder.
  const Result refused = run({"sync", cal}, &unreadable);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "kalendro: " + cal + ": Permission denied (listing it)\n");
  EXPECT_EQ(*file(), dat);
  EXPECT_TRUE(std::filesystem::is_empty(cal));
}

TEST_F(SyncCommandTest, ItemsItCannotTakeAreLeftAloneAndNamedAndTheRestSynced) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  // The length is given because a plain literal would end at the NUL. The next file opens with a
  // folded line, which has no line before it to continue.
  put("nul.ics", replaced(phone_item("n", "19900101", "Nul"), "Nul", std::string("N\0l", 3)));
  put("folding.ics", " BEGIN:VCALENDAR\r\n\tVERSION:2.0\r\n");
  put("slash.ics", phone_item("a/b", "19900102", "Slash"));
  put("twin-1.ics", phone_item("twin", "19900103", "Twin one"));
  put("twin-2.ics", phone_item("twin", "19900104", "Twin two"));
  put("weekly.ics", phone_item("w", "19900105", "Weekly", "RRULE:FREQ=WEEKLY\r\n"));
  put("good.ics", phone_item("good", "19900106", "Good"));
  // A name of Kalendro's form with a leading zero in its occurrence: someone else's.
  const std::string look_alike = "0123456789abcdef-01@kalendro.ics";
  put(look_alike, phone_item("0123456789abcdef-01@kalendro", "19900107", "Look-alike"));
  {
    std::FILE* big = std::fopen((cal + "/big.ics").c_str(), "w");
    ASSERT_NE(big, nullptr);
    // Extends the empty file to 100 MiB without writing data, 104857600 bytes against a limit of 1
    // MiB.
    ASSERT_EQ(::ftruncate(fileno(big), 100 << 20), 0);
    std::fclose(big);
  }
  const std::map<std::string, Seen> before = seen_in(cal);
  const Result r = sync();
  EXPECT_EQ(r.status, 0);
  for (const char* named :
       {"nul.ics (unreadable: NUL byte", "folding.ics (unreadable",
        "slash.ics (a UID that cannot be a file name)", "twin-1.ics (another file has its UID)",
        "twin-2.ics (another file has its UID)", "weekly.ics (not a yearly event)",
        "big.ics (larger than 1 MiB"}) {
    EXPECT_NE(r.err.find(named), std::string::npos) << named << " in " << r.err;
  }
  // Three single bad items, the two twins, the weekly one and the big one make 7. They do not make
  // the sync fail: the status stays 0.
  EXPECT_NE(r.err.find("7 left alone"), std::string::npos) << r.err;
  EXPECT_EQ(events(),
            (std::vector{event_record(1, 6, 1990, "Good"), event_record(1, 7, 1990, "Look-alike"),
                         event_record(7, 3, 0, "Anna")}));
  std::map<std::string, Seen> after = seen_in(cal);
  // Covers the files that were taken as well as those left alone. A file that vanished would get a
  // default entry from operator[] and fail the comparison.
  for (const auto& [name, seen] : before) EXPECT_EQ(after[name], seen) << name << " touched";
  EXPECT_TRUE(after.contains(item_name(7, 3, 0, "Anna")));
}

TEST_F(SyncCommandTest, ALostOrDamagedStateDoublesNothing) {
  // Anna is there twice: equal events have a file each, and a sync without its state must neither
  // merge them nor add a third.
  write_events({event_bytes(7, 3, 0, "Anna"), event_bytes(7, 3, 0, "Anna"),
                event_bytes(12, 24, 1980, "Tom")});
  ASSERT_EQ(sync().status, 0);
  put("phone-1.ics", phone_item("phone-1", "19900214", "Valentine"));
  const std::map<std::string, Seen> before = seen_in(cal);
  // The damaged pass comes first and also takes in the phone's item; the lost pass then has to
  // recognize that item as an event it already holds. A damaged state is reported as such, a
  // missing one is not.
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "damaged");
    if (lost) {
      std::filesystem::remove(cal + "/.kalendro-sync");
    } else {
      put(".kalendro-sync", "kalendro sync state 1\nF\tzz\n");
    }
    const Result r = sync();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("damaged") != std::string::npos, !lost) << r.err;
    EXPECT_EQ(events(),
              (std::vector{event_record(2, 14, 1990, "Valentine"), event_record(7, 3, 0, "Anna"),
                           event_record(7, 3, 0, "Anna"), event_record(12, 24, 1980, "Tom")}));
    std::map<std::string, Seen> after = seen_in(cal);
    for (const auto& [name, seen] : before) {
      if (name == ".kalendro-sync") continue;
      EXPECT_EQ(after[name], seen) << name << " rewritten";
    }
    EXPECT_EQ(after.size(), before.size()) << "no file added";
    EXPECT_EQ(sync().err, kQuiet);
  }
}

TEST_F(SyncCommandTest, ContactsAreFollowedOneWay) {
  const std::string book = ws.dir.file("book");
  std::filesystem::create_directory(book);
  const auto card = [&](const std::string& name, const std::string& full, const std::string& day) {
    write_file(book + "/" + name, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + full + "\r\nBDAY:" + day +
                                      "\r\nEND:VCARD\r\n");
  };
  write_events({event_bytes(5, 5, 0, "Mine")});
  card("bo.vcf", "Bo Ek", "1985-11-30");
  card("cy.vcf", "Cy Dahl", "--0704");
  ASSERT_EQ(sync({"--contacts", book}).status, 0);
  EXPECT_EQ(events(),
            (std::vector{event_record(5, 5, 0, "Mine"), event_record(7, 4, 0, "Cy Dahl's birthday"),
                         event_record(11, 30, 1985, "Bo Ek's birthday")}));
  // Four files are in the folder before this change is synced: Mine, Bo, Cy and the state. Bo's
  // new date gets a new file and his old one goes, as does Cy's: 4 + 1 - 2 = 3.
  card("bo.vcf", "Bo Ek", "1985-12-01");
  std::filesystem::remove(book + "/cy.vcf");
  const Result moved = sync({"--contacts", book});
  EXPECT_EQ(moved.status, 0);
  EXPECT_EQ(events(), (std::vector{event_record(5, 5, 0, "Mine"),
                                   event_record(12, 1, 1985, "Bo Ek's birthday")}));
  EXPECT_EQ(moved.err,
            "kalendro: sync: contact bo.vcf 12/1/1985 'Bo Ek's birthday': changed\n"
            "kalendro: sync: contact cy.vcf removed: its events deleted\n"
            "kalendro: sync: 1 changed from the folder, 1 deleted, 0 added; 1 file written, 2 "
            "removed\n");
  EXPECT_EQ(names_in(cal).size(), 3u) << "two events' files and the state";
  EXPECT_EQ(sync({"--contacts", book}).err, kQuiet);

  // A contact that cannot be read for now (here past the size read) is no contact removed:
  // its event stays, and so does what the state knows of it.
  ASSERT_EQ(::truncate((book + "/bo.vcf").c_str(), interchange::kMaxLineBytes + 1), 0);
  // The second round starts from the state the first one saved, so the contact has to stay known
  // there as well for the event to survive both.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(sync({"--contacts", book}).status, 0);
    EXPECT_EQ(events(), (std::vector{event_record(5, 5, 0, "Mine"),
                                     event_record(12, 1, 1985, "Bo Ek's birthday")}))
        << "sync " << run + 1 << " after the contact became unreadable";
  }
}

// A folder whose file `name` is edited, as a phone's syncer would, the moment the sync
// looks at it a last time before removing it.
class EditedMeanwhile final : public SyncFolder {
 public:
  // `real` is kept by reference and must outlive this object. An empty `edit` means no edit at
  // all.
  EditedMeanwhile(SyncFolder& real, std::string path, std::string name, std::string edit)
      : real_(real), path_(std::move(path)), name_(std::move(name)), edit_(std::move(edit)) {}
  std::optional<std::vector<eventfile::Folder::Entry>> entries(Failure& failure) override {
    return real_.entries(failure);
  }
  std::optional<std::string> read(const std::string& name, std::size_t limit) override {
    return real_.read(name, limit);
  }
  // The edit goes in just before the real stamp is taken, so the caller sees the stamp of the
  // edited file. It arrives by rename, whole and as a new file, and clearing edit_ makes it happen
  // once; later calls pass straight through.
  std::optional<FileStamp> stamp(const std::string& name) override {
    if (name == name_ && !edit_.empty()) {
      write_file(path_ + "/.edit", edit_);
      std::filesystem::rename(path_ + "/.edit", path_ + "/" + name);
      edit_.clear();
    }
    return real_.stamp(name);
  }
  std::optional<Failure> replace(const std::string& name, const std::string& bytes) override {
    return real_.replace(name, bytes);
  }
  std::optional<Failure> remove(const std::string& name) override { return real_.remove(name); }
  std::optional<Failure> commit() override { return real_.commit(); }

 private:
  SyncFolder& real_;
  std::string path_, name_, edit_;
};

Invocation sync_invocation(const std::string& folder) {
  Invocation invocation;
  invocation.command = Command::run;
  invocation.topic = "sync";
  invocation.output = folder;
  return invocation;
}

TEST_F(SyncCommandTest, AFileChangedWhileTheSyncRunsIsTakenNextTimeNeverOverwritten) {
  write_events({event_bytes(7, 3, 0, "Anna")});
  ASSERT_EQ(sync().status, 0);
  const std::string anna = item_name(7, 3, 0, "Anna");
  const std::string edit = replaced(item(anna), "SUMMARY:Anna", "SUMMARY:Anna Berg");
  // No events are left, so the next sync means to remove Anna's file, which has been edited by the
  // time it looks.
  write_events({});
  {
    eventfile::Failure failure;
    const std::unique_ptr<SyncFolder> real = open_sync_folder(ws.fs, cal, failure);
    ASSERT_TRUE(real) << failure_text(failure);
    EditedMeanwhile folder(*real, cal, anna, edit);
    Capture out, err;
    Environment env{ws.fs,
                    clock,
                    -1,
                    out.descriptor(),
                    err.descriptor(),
                    false,
                    {ws.dir.path(), HomeSource::option},
                    nullptr};
    base::OpenFiles open_files;
    eventfile::Files files(ws.fs, open_files);
    // A file that changed underneath is not a failure: the sync returns 0 and leaves that file for
    // the next one.
    EXPECT_EQ(sync_events(sync_invocation(cal), env, files, folder), 0);
  }
  EXPECT_EQ(read_file(cal + "/" + anna), edit) << "the edit that came in is not removed";
  // The event was deleted on one side and its file edited on the other. The edit wins and comes
  // back as an event with the new text.
  const Result next = sync();
  EXPECT_NE(next.err.find("the edit kept as an event of its own"), std::string::npos) << next.err;
  EXPECT_EQ(events(), std::vector{event_record(7, 3, 0, "Anna Berg")});
}

}  // namespace
}  // namespace commands

namespace commands {
namespace {

const std::string kMeeting = phone_item("m", "20270301T090000Z", "Dentist", "");
const std::string kQuietWithMeeting =
    "kalendro: sync: 0 changed from the folder, 0 deleted, 0 added; 0 files written, 0 removed; "
    "1 left alone: meeting.ics (not a yearly event)\n";

// Distinct from 0 and 1, so the parent can tell a planned stop and a finished sync from a failed
// one.
constexpr int kStopped = 10;
constexpr int kCompleted = 11;

// One directory of events and a folder for each stop.
struct Scene : CommandTest {
  // GoogleTest leaves TestBody pure virtual; an empty one lets a test create Scene as a plain
  // object, several in one test. The using lines make the fixture's members public for the free
  // functions below.
  void TestBody() override {}
  using CommandTest::clock;
  using CommandTest::file;
  using CommandTest::run;
  using CommandTest::write_events;
  using CommandTest::ws;
};

// Every change of both sides at once: the phone gives a year, deletes one and adds one;
// Kalendro deletes one and adds one.
void prepare(Scene& t, const std::string& cal) {
  std::filesystem::create_directory(cal);
  t.write_events({event_bytes(7, 3, 0, "Anna"), event_bytes(12, 24, 1980, "Tom"),
                  event_bytes(12, 25, 0, "Christmas")});
  // This sync sets the state both sides are compared with later. ASSERT leaves only this function,
  // not the test that called it.
  ASSERT_EQ(t.run({"sync", cal}).status, 0);
  const std::string anna = cal + "/" + item_name(7, 3, 0, "Anna");
  // An event without a year is written with the year 1604, so 16040703 becomes 19650703 and Anna
  // gains the year 1965.
  write_file(anna, replaced(*read_file(anna), "16040703", "19650703"));
  std::filesystem::remove(cal + "/" + item_name(12, 24, 1980, "Tom"));
  write_file(cal + "/phone-1.ics", phone_item("phone-1", "19900214", "Valentine"));
  write_file(cal + "/meeting.ics", kMeeting);
  // Christmas is gone and 9/9 is new. Tom is still listed, so his delete can only come from the
  // folder. What should remain: Valentine, Anna with 1965, and New.
  t.write_events({event_bytes(7, 3, 0, "Anna"), event_bytes(9, 9, 0, "New"),
                  event_bytes(12, 24, 1980, "Tom")});
}

// The sync in a child that ends at its nth file call, of the event file or the folder, as a
// killed process would; the exit code tells how far it came.
int sync_stopped_at(Scene& t, const std::string& cal, int n) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultFileSystem fault(t.ws.fs);
    // _exit runs no destructors and flushes no buffers, so what reached the files by then is all
    // the next sync finds, as after a kill.
    fault.stop_at(n, [] { ::_exit(kStopped); });
    eventfile::Failure failure;
    // Opened through the fault file system, so the calls made while opening count toward n and can
    // be the stop.
    const std::unique_ptr<SyncFolder> folder = open_sync_folder(fault, cal, failure);
    if (!folder) ::_exit(1);
    Capture out, err;
    Environment env{fault,
                    t.clock,
                    -1,
                    out.descriptor(),
                    err.descriptor(),
                    false,
                    {t.ws.dir.path(), HomeSource::option},
                    nullptr};
    base::OpenFiles open_files;
    eventfile::Files files(fault, open_files);
    // An exception must not leave the child's branch: it would unwind into the test runner, and
    // the child would go on as a second copy of the tests.
    try {
      ::_exit(sync_events(sync_invocation(cal), env, files, *folder) == 0 ? kCompleted : 1);
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Orders records by their encoded bytes, so two lists compare without regard to order. Repeats
// stay, so an event added twice still shows.
std::vector<eventfile::EventRecord> sorted(std::vector<eventfile::EventRecord> events) {
  std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return eventfile::encode(a) < eventfile::encode(b);
  });
  return events;
}

// What prepare's changes come to, however the sync that took them was stopped: reminder.dat
// holds each event once, the folder one file for each and the user's meeting as it was, and
// a sync after that has nothing to do.
void expect_converged(Scene& t, const std::string& cal) {
  const Result next = t.run({"sync", cal});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(sorted(events_in(*t.file())),
            sorted({event_record(2, 14, 1990, "Valentine"), event_record(7, 3, 1965, "Anna"),
                    event_record(9, 9, 0, "New")}))
      << next.err;
  std::vector<std::string> summaries;
  for (const auto& [name, seen] : seen_in(cal)) {
    if (!name.ends_with(".ics") || name == "meeting.ics") continue;
    // "SUMMARY:" has 8 characters, so the value starts 8 past the match and ends before the
    // carriage return: "SUMMARY:Anna\r\n" gives "Anna".
    const std::size_t at = seen.bytes.find("SUMMARY:") + 8;
    summaries.push_back(seen.bytes.substr(at, seen.bytes.find('\r', at) - at));
  }
  std::sort(summaries.begin(), summaries.end());
  EXPECT_EQ(summaries, (std::vector<std::string>{"Anna", "New", "Valentine"}));
  EXPECT_EQ(read_file(cal + "/meeting.ics"), kMeeting);
  EXPECT_EQ(t.run({"sync", cal}).err, kQuietWithMeeting);
}

class SyncStopTest : public CommandTest {};

// Killed at any call of either side, the next sync finishes the work.
TEST_F(SyncStopTest, ASyncStoppedAtAnyCallConvergesOnTheNext) {
  int stops = 0;
  // No upper bound: n grows until the sync completes before reaching its nth call. The ASSERT on
  // the child's end keeps a sync that fails on its own from looping on.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    Scene t;
    const std::string cal = t.ws.dir.file("cal");
    prepare(t, cal);
    const int ended = sync_stopped_at(t, cal, n);
    ASSERT_TRUE(ended == kStopped || ended == kCompleted) << ended;
    expect_converged(t, cal);
    if (ended == kCompleted) break;
    ++stops;
  }
  EXPECT_GT(stops, 40) << "the stops reach every step";
}

// Any write, sync or rename that fails, of the event file or the folder: the sync says so
// and exits 1, and the next one finishes the work.
TEST_F(SyncStopTest, AFailedCallFailsTheSyncAndTheNextConverges) {
  using Call = FaultFileSystem::Call;
  for (const Call call : {Call::write, Call::sync, Call::rename, Call::sync_directory}) {
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + ", number " +
                   std::to_string(n));
      Scene t;
      const std::string cal = t.ws.dir.file("cal");
      prepare(t, cal);
      FaultFileSystem fault(t.ws.fs);
      fault.fail_at(call, n, EIO);
      const Result failed = t.run({"sync", cal}, &fault);
      // The fault struck only if the sync made at least n calls of this kind. With 3 writes,
      // rounds 1 to 3 have to fail, and round 4 runs through, expects 0 and ends the loop.
      const bool reached = fault.calls_of(call) >= n;
      if (reached) {
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find("Input/output error"), std::string::npos) << failed.err;
        ++failures;
      } else {
        EXPECT_EQ(failed.status, 0) << failed.err;
      }
      expect_converged(t, cal);
      if (!reached) break;
    }
    EXPECT_GT(failures, 0);
  }
}

// The machine stopped at any point of the sync, with whatever of its writes reached the
// disk: the next sync finishes the work from every state that can be left.
TEST_F(SyncStopTest, EveryCrashStateConvergesOnTheNextSync) {
  Scene t;
  prepare(t, t.ws.dir.file("cal"));
  // Taken after prepare and before the recorded run, since the crash states are built from this
  // image and the calls recorded on top of it.
  const DirectoryImage initial = image_of_directory(t.ws.dir.path());
  CrashRecorder recorder(t.ws.fs, initial);
  ASSERT_EQ(t.run({"sync", "cal"}, &recorder).status, 0);
  std::int64_t states = 0;
  // Both ends count: from 0 through recorded() makes recorded() + 1 points, the number printed
  // below.
  for (int point = 0; point <= recorder.recorded(); ++point) {
    states += recorder.for_each_crash_state(point, [&](const DirectoryImage& state) {
      SCOPED_TRACE("point " + std::to_string(point));
      Scene after;
      const std::string cal = after.ws.dir.file("cal");
      std::filesystem::create_directory(cal);
      for (const auto& [name, bytes] : state) write_file(after.ws.dir.file(name), bytes);
      expect_converged(after, cal);
    });
  }
  // Already true if every point gives one state; a smaller sum would mean points without any.
  EXPECT_GT(states, recorder.recorded());
  std::cout << "sync: " << recorder.recorded() + 1 << " crash points, " << states
            << " crash states\n";
}

}  // namespace
}  // namespace commands
