// What one `sync` changes, worked out from what the two sides hold and what the last sync
// left, with no file touched: the planner is pure so that every rule of reconciliation can
// be tried with a table of cases. Events are tied to files only through the state, by their
// whole record; where the state says nothing (lost, or a file written by a sync that was
// stopped) files are matched to untied events by content, so nothing is ever doubled.
// Nothing is lost either: an edit made elsewhere to an event Kalendro changed or deleted
// becomes an event of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/sync_state.h"
#include "eventfile/event_record.h"

namespace commands {

// A file of the calendar folder that the caller read (or spared reading: `unread`, when its
// stamp is the one the state holds).
struct FolderFile {
  std::string name;
  FileStamp stamp;
  bool unread = false;
  std::uint64_t digest = 0;
  // The one yearly event the file holds, when Kalendro can take it as one.
  std::optional<eventfile::EventRecord> event;
  std::string uid;
  std::string refusal;  // why it is left alone when `event` is empty
};

struct ContactFile {
  std::string folder;
  std::string name;
  FileStamp stamp;
  bool unread = false;
  std::uint64_t digest = 0;
  std::vector<eventfile::EventRecord> events;  // its birthdays and anniversaries
};

struct SyncInput {
  std::vector<eventfile::EventRecord> events;  // reminder.dat's, in file order
  std::optional<SyncState> state;              // nullopt: lost or damaged
  std::vector<FolderFile> files;               // the folder's candidate items
  std::vector<std::string> taken_names;        // every name in the folder, items or not
  std::vector<std::string> contact_folders;    // the --contacts given this time
  std::vector<ContactFile> contacts;           // the files of those folders
};

struct FileWrite {
  std::string name;
  eventfile::EventRecord event;
  int occurrence = 1;  // of the UID made from the event
};

struct FileRemoval {
  std::string name;
  SyncedFile was;  // kept in the state instead should the file change before it goes
};

struct SyncPlan {
  std::vector<eventfile::EventRecord> events;  // reminder.dat's after the sync
  bool events_changed = false;
  std::vector<FileWrite> writes;
  std::vector<FileRemoval> removals;
  // The state once done; the entries of written files are the caller's to add.
  SyncState state;
  bool state_changed = false;

  int changed = 0, deleted = 0, added = 0;  // events of reminder.dat, from the other side
  std::vector<std::string> left_alone;      // "meeting.ics (not a yearly event)"
  std::vector<std::string> notes;           // conflicts and contact changes, one line each
  std::vector<std::string> steps;           // every change, for --dry-run
};

SyncPlan plan_sync(const SyncInput& input);

// `added` put into `events` one after the other, each before the first event of its date or
// a later one, as the add screen puts them (the one added last first), in one pass.
std::vector<eventfile::EventRecord> with_added(const std::vector<eventfile::EventRecord>& events,
                                               const std::vector<eventfile::EventRecord>& added);

// "7/3/1965 'Anna birthday'", how the messages name an event.
std::string event_words(const eventfile::EventRecord& event);

}  // namespace commands
