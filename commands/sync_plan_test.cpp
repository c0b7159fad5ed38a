/*
 * Feeds the sync planner made-up event lists, remembered states and folder contents, and checks
 * the plan that comes back. Small builders make each side of a file from one number, so a table
 * row can say "unchanged" or "edited since" by repeating or changing it. Two tables cover calendar
 * files and contact files, and a further test feeds a plan's result back in to see that it
 * settles. The last test leaves memory: it adds events to a real event file and holds the
 * planner's one-pass insertion to the order found there.
 */
#include "commands/sync_plan.h"

#include <gtest/gtest.h>

#include "eventfile/insertion.h"
#include "interchange/export.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
#include "testing/workspace.h"

namespace commands {
namespace {

using eventfile::EventRecord;
using Events = std::vector<EventRecord>;

// Year 0 stands for no year given, so this record and the next differ in the year alone, as do
// Tom's two in the day alone. Events are compared as whole records, which makes either difference
// an edit. By date the order is 2/14, 5/1, 7/3, 12/24, 12/25; the expected lists below rely on it.
const EventRecord kAnna = test_support::event_record(7, 3, 0, "Anna birthday");
const EventRecord kAnnaYear = test_support::event_record(7, 3, 1965, "Anna birthday");
const EventRecord kTom = test_support::event_record(12, 24, 1980, "Tom");
const EventRecord kTomMoved = test_support::event_record(12, 25, 1980, "Tom");
const EventRecord kPhone = test_support::event_record(2, 14, 0, "Made on the phone");
const EventRecord kWedding = test_support::event_record(5, 1, 2001, "Wedding");

// The name a sync gives the file it writes for an event. The occurrence tells identical events
// apart: the second of two equal records gets its name from occurrence 2.
std::string file_of(const EventRecord& e, int occurrence = 1) {
  return interchange::event_uid(e, occurrence) + ".ics";
}

// A file as the last sync left it, the folder saw it and the state holds it.
SyncedFile known(const std::string& name, const EventRecord& e, std::uint64_t digest = 1) {
  // The digest doubles as the stamp's size. A file built by `present` with the same number
  // therefore matches in both stamp and digest, while 2 against the default 1 differs in both and
  // reads as edited since the last sync.
  return {name, {digest, 0, 0}, digest, e};
}
// The folder's side of `known`, as if the file had been read: `unread` stays false. The UID is the
// name less its last four characters, so names passed here must end in ".ics"; "x1.ics" gives
// "x1".
FolderFile present(const std::string& name, const EventRecord& e, std::uint64_t digest = 1) {
  FolderFile f;
  f.name = name;
  f.stamp = {digest, 0, 0};
  f.digest = digest;
  f.event = e;
  f.uid = name.substr(0, name.size() - 4);
  return f;
}
// A file that was read but holds no event to take: `event` stays empty and the reason goes in
// `refusal`. Stamp and digest are 7, unlike the default 1 of `known`, so a file of ours that turns
// into this also counts as changed.
FolderFile refused(const std::string& name, const std::string& why) {
  FolderFile f;
  f.name = name;
  f.stamp = {7, 0, 0};
  f.digest = 7;
  f.refusal = why;
  return f;
}
// The folder is fixed to "book", which has to match both the remembered contact and the followed
// folder in the contact table.
ContactFile contact(const std::string& name, Events events, std::uint64_t digest = 1) {
  return {"book", name, {digest, 0, 0}, false, digest, std::move(events)};
}

// Puts the plan's counters in one line so that a row states them all at once. Zeros are left out,
// hence a row that gives no counts expects the empty string, and an unforeseen note or deletion
// fails it.
std::string counts_of(const SyncPlan& plan) {
  std::string text;
  const auto count = [&](std::size_t n, const char* one, const char* many) {
    if (n == 0) return;
    text.append(text.empty() ? "" : ", ").append(std::to_string(n)).append(" ");
    text.append(n == 1 ? one : many);
  };
  count(static_cast<std::size_t>(plan.changed), "changed", "changed");
  count(static_cast<std::size_t>(plan.deleted), "deleted", "deleted");
  count(static_cast<std::size_t>(plan.added), "added", "added");
  count(plan.left_alone.size(), "left alone", "left alone");
  count(plan.notes.size(), "note", "notes");
  return text;
}

// One row: the first three lists are what the planner is given, the rest what it must answer. The
// order within `after`, `written` and `removed` counts, since they are compared as vectors.
struct Case {
  const char* name;
  Events events;
  // A missing state and an empty one are different inputs: the first means lost, the second a sync
  // that remembers no file.
  std::optional<std::vector<SyncedFile>> state;  // nullopt: no state
  std::vector<FolderFile> files;
  Events after;
  std::vector<std::string> written;
  std::vector<std::string> removed;
  // What the plan counts, those that are not 0: "1 changed, 2 added, 1 left alone, 1 note".
  std::string counts{};
  std::vector<std::string> extra_names = {};
};

TEST(SyncPlanTest, BothDirections) {
  const std::string anna = file_of(kAnna), tom = file_of(kTom);
  // Each row reads events, state, files, then the outcome. In the row where an edit moves its
  // event, tom's file carries digest 2 against the remembered 1 and now holds the 2/14 event. The
  // 12/24 record is replaced by it, and as 2/14 comes before 5/1 the result is phone, wedding: one
  // changed, no file written or removed.
  const Case cases[] = {
      {"first sync: every event gets its file",
       {kAnna, kTom},
       std::nullopt,
       {},
       {kAnna, kTom},
       {anna, tom},
       {}},
      {"a lost state: files matched by content, the rest added, nothing doubled",
       {kAnna, kTom},
       std::nullopt,
       {present(anna, kAnna), present("phone.ics", kPhone)},
       {kPhone, kAnna, kTom},
       {tom},
       {},
       "1 added"},
      {"in step",
       {kAnna},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnna)},
       {kAnna},
       {},
       {}},
      {"an edit there moves its event to its sorted place",
       {kWedding, kTom},
       std::vector{known(tom, kTom), known("w.ics", kWedding)},
       {present(tom, kPhone, 2), present("w.ics", kWedding)},
       {kPhone, kWedding},
       {},
       {},
       "1 changed"},
      {"a year given there",
       {kAnna},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnnaYear, 2)},
       {kAnnaYear},
       {},
       {},
       "1 changed"},
      {"an edit that only restamps the file changes no event",
       {kAnna},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnna, 2)},
       {kAnna},
       {},
       {}},
      {"removed there: its event deleted",
       {kAnna, kTom},
       std::vector{known(anna, kAnna), known(tom, kTom)},
       {present(tom, kTom)},
       {kTom},
       {},
       {},
       "1 deleted"},
      {"deleted here: its file removed",
       {kTom},
       std::vector{known(anna, kAnna), known(tom, kTom)},
       {present(anna, kAnna), present(tom, kTom)},
       {kTom},
       {},
       {anna}},
      {"changed here: the old file goes, the new event gets one",
       {kTomMoved},
       std::vector{known(tom, kTom)},
       {present(tom, kTom)},
       {kTomMoved},
       {file_of(kTomMoved)},
       {tom}},
      {"deleted here and edited there: the edit kept as an event",
       {},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnnaYear, 2)},
       {kAnnaYear},
       {},
       {},
       "1 added, 1 note"},
      {"changed on both sides: both kept",
       {kTomMoved},
       std::vector{known(tom, kTom)},
       {present(tom, kPhone, 2)},
       {kPhone, kTomMoved},
       {file_of(kTomMoved)},
       {},
       "1 added, 1 note"},
      {"both removed", {}, std::vector{known(anna, kAnna)}, {}, {}, {}, {}},
      {"a phone's new yearly event keeps its file",
       {kAnna},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnna), present("x1.ics", kPhone)},
       {kPhone, kAnna},
       {},
       {},
       "1 added"},
      {"a meeting is left alone and blocks nothing",
       {kAnna, kTom},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnna), refused("m.ics", "one-off")},
       {kAnna, kTom},
       {tom},
       {},
       "1 left alone"},
      {"a file of ours that became a meeting keeps its event and gets no second file",
       {kAnna},
       std::vector{known(anna, kAnna)},
       {refused(anna, "not a yearly event")},
       {kAnna},
       {},
       {},
       "1 left alone"},
      {"two files claiming one UID: both left alone",
       {},
       std::vector<SyncedFile>{},
       {present("a.ics", kPhone),
        [] {
          // The name stays b.ics while the UID becomes "a", the one `present` derives for a.ics,
          // so the clash lies in the UIDs and not in the names.
          FolderFile f = present("b.ics", kWedding);
          f.uid = "a";
          return f;
        }()},
       {},
       {},
       {},
       "2 left alone"},
      {"a sync stopped after reminder.dat took the edit: no second copy",
       {kAnnaYear},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnnaYear, 2)},
       {kAnnaYear},
       {},
       {}},
      {"a sync stopped after writing a file: the file is matched, not added",
       {kAnna, kTom},
       std::vector{known(anna, kAnna)},
       {present(anna, kAnna), present(tom, kTom)},
       {kAnna, kTom},
       {},
       {}},
      {"identical events get a file each",
       {kTom, kTom},
       std::nullopt,
       {},
       {kTom, kTom},
       {tom, file_of(kTom, 2)},
       {}},
      {"a name taken by someone else's file: the next occurrence",
       {kTom},
       std::vector<SyncedFile>{},
       {refused(tom, "not a yearly event")},
       {kTom},
       {file_of(kTom, 2)},
       {},
       "1 left alone"},
      {"a name taken by a hidden file",
       {kTom},
       std::vector<SyncedFile>{},
       {},
       {kTom},
       {file_of(kTom, 2)},
       {},
       "",
       {tom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncInput input;
    input.events = c.events;
    // Left unset for a row without a state, so the planner sees nullopt and not an empty state.
    // The contacts are empty here; they have their own table.
    if (c.state) input.state = SyncState{*c.state, {}};
    input.files = c.files;
    // The planner expects every name in the folder here, items included. The extra names come on
    // top without a matching file entry, which is how a hidden file looks to it.
    for (const FolderFile& f : c.files) input.taken_names.push_back(f.name);
    input.taken_names.insert(input.taken_names.end(), c.extra_names.begin(), c.extra_names.end());
    const SyncPlan plan = plan_sync(input);
    EXPECT_EQ(plan.events, c.after);
    // The expected flag is worked out from the row itself, so it must be true for a mere change of
    // order and false when the list ends as it began.
    EXPECT_EQ(plan.events_changed, c.after != c.events);
    std::vector<std::string> written;
    for (const FileWrite& w : plan.writes) {
      // The name is built again from the event and occurrence of the write, so a plan whose three
      // fields disagree fails even if the name alone is the expected one.
      written.push_back(interchange::event_uid(w.event, w.occurrence) + ".ics");
      EXPECT_EQ(written.back(), w.name);
    }
    EXPECT_EQ(written, c.written);
    std::vector<std::string> removed;
    for (const FileRemoval& r : plan.removals) removed.push_back(r.name);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(counts_of(plan), c.counts);
  }
}

// What the plan leaves for the next sync: run again on its own result, it changes nothing.
TEST(SyncPlanTest, ASecondSyncChangesNothing) {
  const std::string tom = file_of(kTom);
  SyncInput input;
  input.events = {kAnna, kTom};
  input.state = SyncState{{known(tom, kTom)}, {}};
  input.files = {present(tom, kTom), present("p.ics", kPhone)};
  SyncPlan plan = plan_sync(input);
  // Stops the test here on a mismatch, because writes[0] is read below.
  ASSERT_EQ(plan.writes.size(), 1u);
  SyncInput again;
  again.events = plan.events;
  again.state = plan.state;
  again.files = {present(tom, kTom), present("p.ics", kPhone)};
  // Plays the caller's part: entries of written files are not in the plan's state. The same digest
  // 5 goes to the entry and the file, so it looks untouched. The entry for p.ics is not added by
  // hand and must come from the first plan.
  again.state->files.push_back(known(plan.writes[0].name, kAnna, 5));
  again.files.push_back(present(plan.writes[0].name, kAnna, 5));
  const SyncPlan second = plan_sync(again);
  EXPECT_FALSE(second.events_changed);
  EXPECT_FALSE(second.state_changed);
  EXPECT_TRUE(second.writes.empty());
  EXPECT_TRUE(second.removals.empty());
  EXPECT_TRUE(second.steps.empty());
}

struct ContactCase {
  const char* name;
  Events events;
  std::vector<SyncedContact> state;
  std::vector<ContactFile> contacts;
  // The address books named for this run. A remembered contact with no file counts as removed when
  // its book is listed and is left as it was when not; two rows differ in just that.
  std::vector<std::string> followed;
  Events after;
  std::size_t notes = 0;
};

TEST(SyncPlanTest, Contacts) {
  // What an earlier sync took from the card: digest 1 and the birthday without a year. Rows that
  // pass digest 2 with the 1965 record are edits of this card.
  const SyncedContact anna{"book", "anna.vcf", {1, 0, 0}, 1, {kAnna}};
  const ContactCase cases[] = {
      {"a new contact's birthday added",
       {kTom},
       {},
       {contact("anna.vcf", {kAnna})},
       {"book"},
       {kAnna, kTom}},
      {"as import: an event already there is not added again",
       {kAnna},
       {},
       {contact("anna.vcf", {kAnna})},
       {"book"},
       {kAnna}},
      {"a birthday changed there moves its event: one, not two",
       {kAnna, kTom},
       {anna},
       {contact("anna.vcf", {kAnnaYear}, 2)},
       {"book"},
       {kAnnaYear, kTom},
       1},
      {"a contact removed there removes its events",
       {kAnna, kTom},
       {anna},
       {},
       {"book"},
       {kTom},
       1},
      {"an event of a contact changed here too is kept and said",
       {kWedding},
       {anna},
       {contact("anna.vcf", {kAnnaYear}, 2)},
       {"book"},
       {kWedding, kAnnaYear},
       2},
      {"an address book not named this time is not followed", {kAnna}, {anna}, {}, {}, {kAnna}},
      {"stopped after reminder.dat took the change: nothing doubled",
       {kAnnaYear},
       {anna},
       {contact("anna.vcf", {kAnnaYear}, 2)},
       {"book"},
       {kAnnaYear},
       2},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncInput input;
    input.events = c.events;
    // No calendar file is remembered or present, so each event left over must be planned as a new
    // file; the last check counts on that.
    input.state = SyncState{{}, c.state};
    input.contacts = c.contacts;
    input.contact_folders = c.followed;
    const SyncPlan plan = plan_sync(input);
    EXPECT_EQ(plan.events, c.after);
    EXPECT_EQ(plan.notes.size(), c.notes);
    // Whatever the contacts did, every event left has a file coming.
    EXPECT_EQ(plan.writes.size(), c.after.size());
  }
}

// The events a sync adds land where the add screen would put them one after the other.
TEST(SyncPlanTest, AddedEventsGoWhereAddingPutsThem) {
  // Two events share 3/1 on purpose. Each insertion goes before the first event of its date, so
  // the file ends up as a, c, b, d and not in the order listed here.
  const Events before = {
      test_support::event_record(1, 1, 0, "a"), test_support::event_record(3, 1, 0, "b"),
      test_support::event_record(3, 1, 0, "c"), test_support::event_record(9, 9, 0, "d")};
  // Covers a shared date, a date between others, one past the end and one at the front. Added in
  // turn they give new 5, a, new 2, new 3, new 1, c, b, d, new 4: of the two on 3/1 the later one
  // stands first.
  const Events added = {
      test_support::event_record(3, 1, 0, "new 1"), test_support::event_record(2, 1, 0, "new 2"),
      test_support::event_record(3, 1, 0, "new 3"), test_support::event_record(12, 31, 0, "new 4"),
      test_support::event_record(1, 1, 0, "new 5")};
  test_support::Workspace w;
  for (const EventRecord& e : before) {
    eventfile::insert_sorted(w.files, e.month, e.day, e.year, eventfile::description_text(e));
  }
  // Read back before the new events go in, because the file's order differs from that of `before`
  // and `with_added` must start from the same list as the insertions below.
  const Events there = test_support::events_in(*test_support::read_file_bytes(w.event_path()));
  Events expected;
  for (const EventRecord& e : added) {
    eventfile::insert_sorted(w.files, e.month, e.day, e.year, eventfile::description_text(e));
  }
  expected = test_support::events_in(*test_support::read_file_bytes(w.event_path()));
  EXPECT_EQ(with_added(there, added), expected);
}

}  // namespace
}  // namespace commands
