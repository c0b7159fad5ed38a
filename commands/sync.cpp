/*
 * Carries out one sync between a calendar folder and reminder.dat. The folder is checked, opened
 * and wrapped as a SyncFolder; a SyncRun then reads both sides and the named address books into
 * one SyncInput, has plan_sync turn it into a SyncPlan, and applies that plan. Reading leans on
 * the last saved state: a file whose stamp still matches is not opened, and its digest and events
 * are copied from the state instead. The event file's lock is taken before its events are read and
 * dropped before the calendar folder's files are changed.
 */
#include "commands/sync.h"

#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "base/quote.h"
#include "commands/event_store.h"
#include "commands/messages.h"
#include "commands/output.h"
#include "commands/sync_plan.h"
#include "eventfile/file_change.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/import.h"
#include "interchange/vdir.h"

namespace commands {

namespace {

using eventfile::EventRecord;

// Far above any event a calendar program writes; a larger file is left alone unread.
constexpr std::size_t kMostItemBytes = std::size_t{1} << 20;
// 1 GiB, 1024 times the limit for one item, since a single state lists the synced files and the
// contacts together.
constexpr std::size_t kMostStateBytes = std::size_t{1} << 30;

using eventfile::Folder;

// The inode belongs in the stamp because a program that saves by renaming a new file into place
// can leave size and time as they were, yet gives the name another inode.
FileStamp stamp_of(const Folder::Entry& e) {
  return {static_cast<std::uint64_t>(e.size), e.modified_ns, e.inode};
}

class OpenedFolder final : public SyncFolder {
 public:
  explicit OpenedFolder(Folder folder) : folder_(std::move(folder)) {}
  std::optional<std::vector<Folder::Entry>> entries(Failure& failure) override {
    std::vector<Folder::Entry> found;
    if (auto failed = folder_.entries(found)) {
      failure = std::move(*failed);
      return std::nullopt;
    }
    return found;
  }
  std::optional<std::string> read(const std::string& name, std::size_t limit) override {
    return folder_.read(name, limit);
  }
  // change_folder takes an empty result as the sign that a name is free, and a differing stamp as
  // the sign that the file is no longer the one that was read.
  std::optional<FileStamp> stamp(const std::string& name) override {
    const auto e = folder_.entry(name);
    if (!e) return std::nullopt;
    return stamp_of(*e);
  }
  std::optional<Failure> replace(const std::string& name, const std::string& bytes) override {
    return folder_.replace(name, std::string_view(bytes));
  }
  std::optional<Failure> remove(const std::string& name) override { return folder_.remove(name); }
  std::optional<Failure> commit() override { return folder_.commit(); }

 private:
  Folder folder_;
};

// A syncer keeps the folder's own settings beside the items; hidden names are scratch files
// (a syncer's, Kalendro's) and the state.
bool is_candidate(const std::string& name) {
  return !name.starts_with('.') && name != "displayname" && name != "color";
}

// `extension` must be given in lower case with its dot, as only the name's end is lowered: "A.ICS"
// has ".ics". A name that is nothing but the extension gives false.
bool has_extension(const std::string& name, std::string_view extension) {
  if (name.size() <= extension.size()) return false;
  std::string end = name.substr(name.size() - extension.size());
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == extension;
}

// A UID that could not name its file, were Kalendro ever to write it.
bool is_file_name(std::string_view uid) {
  if (uid.empty() || uid.starts_with('.') || uid.size() > 200) return false;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, pass
  // for a control character and get the UID refused.
  return std::none_of(uid.begin(), uid.end(),
                      [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20; });
}

// What Kalendro makes of one calendar file: its one yearly event, or why it is left alone.
void judge_item(FolderFile& file, const std::string& bytes, const interchange::ImportOptions& o) {
  // Set before any refusal, because state_files compares digests before it looks at the event or
  // the reason.
  file.digest = digest_of(bytes);
  if (!has_extension(file.name, ".ics")) {
    file.refusal = "not a calendar file";
    return;
  }
  const interchange::ImportOutcome outcome = interchange::parse_import(file.name, bytes, o);
  if (const auto* error = std::get_if<interchange::ImportError>(&outcome)) {
    file.refusal = "unreadable: " + error->message;
    return;
  }
  const auto& result = std::get<interchange::ImportResult>(outcome);
  // The name alone does not decide: content that the import recognizes as another format is
  // refused too.
  if (result.format != interchange::Format::icalendar || result.events.empty()) {
    file.refusal = "not a yearly event";
    return;
  }
  // A file stands for exactly one event, and removing that event's file removes all that is in it.
  // An item the import skipped would be lost along with it, so one event beside one skipped item
  // is refused as well.
  if (result.events.size() > 1 || result.skipped > 0) {
    file.refusal = "more than one event";
    return;
  }
  // The records from the import are used for the event only; the UID is taken from the text, split
  // into its items.
  const std::vector<interchange::CalendarItem> items = interchange::split_calendar(bytes);
  if (items.size() != 1 || !is_file_name(items.front().uid)) {
    file.refusal = "a UID that cannot be a file name";
    return;
  }
  file.uid = items.front().uid;
  file.event = result.events.front();
}

// What the state knows of each name, found in constant time: a quiet sync looks up every
// file of the folder.
template <typename Known>
class KnownFiles {
 public:
  // Holds pointers into `known`, not copies, so that vector must outlive this object and must not
  // grow meanwhile. If a name came twice, the first entry would win.
  explicit KnownFiles(const std::vector<Known>& known) {
    by_name_.reserve(known.size());
    for (const Known& k : known) by_name_.emplace(k.name, &k);
  }
  // The file as the state knows it, whatever its stamp.
  const Known* named(const std::string& name) const {
    const auto found = by_name_.find(name);
    return found != by_name_.end() ? found->second : nullptr;
  }
  // The file as the state knows it, when it still has the stamp it had then.
  const Known* unchanged(const std::string& name, const FileStamp& stamp) const {
    const Known* known = named(name);
    return known != nullptr && known->stamp == stamp ? known : nullptr;
  }

 private:
  std::unordered_map<std::string, const Known*> by_name_;
};

// The calendar folder's items, each read only when it is not as the state last saw it.
std::optional<eventfile::Failure> read_items(SyncFolder& folder,
                                             const std::optional<SyncState>& state,
                                             const interchange::ImportOptions& options,
                                             SyncInput& input) {
  eventfile::Failure failure;
  const auto entries = folder.entries(failure);
  if (!entries) return failure;
  const std::vector<SyncedFile> none;
  // `none` is a named variable so that the pointers kept by `known` refer to a vector that lives
  // as long as the loop.
  const KnownFiles<SyncedFile> known(state ? state->files : none);
  for (const Folder::Entry& e : *entries) {
    // Noted before the filter: hidden, foreign and refused files occupy their names too, and the
    // planner must not choose one of them for a new item.
    input.taken_names.push_back(e.name);
    if (!is_candidate(e.name)) continue;
    FolderFile& file = input.files.emplace_back();
    file.name = e.name;
    file.stamp = stamp_of(e);
    // The digest copied here equals the state's, so state_files sees an unchanged file. The uid
    // stays empty: state_files takes this name out of the unseen files before new_files compares
    // UIDs.
    if (const SyncedFile* was = known.unchanged(e.name, file.stamp)) {
      file.unread = true;
      file.digest = was->digest;
      file.event = was->event;
      continue;
    }
    // With a second hard link, replacing or removing this name would leave the other name with the
    // old content, so such a file is not synced.
    if (!e.regular || e.links != 1) {
      file.refusal = "not a plain file of one name";
      // No content was read, so the digest comes from the inode number. If the state knows this
      // name, a digest that differs from the recorded one leads state_files to the refusal, which
      // keeps the event.
      file.digest = digest_of(std::to_string(e.inode));
      continue;
    }
    const std::optional<std::string> bytes = folder.read(e.name, kMostItemBytes);
    if (!bytes) {
      file.refusal = "larger than 1 MiB, or unreadable";
      // As above, a digest without content: it serves only for the comparison in state_files and
      // is not saved, since a refused file keeps its old state entry or gets none.
      file.digest = e.size;
      continue;
    }
    judge_item(file, *bytes, options);
  }
  return std::nullopt;
}

// An address book's contacts with the events import would take from each.
std::optional<eventfile::Failure> read_contacts(eventfile::FileSystem& fs, const std::string& path,
                                                const std::optional<SyncState>& state,
                                                const interchange::ImportOptions& options,
                                                SyncInput& input) {
  eventfile::Failure failure;
  const std::unique_ptr<SyncFolder> folder = open_sync_folder(fs, path, failure);
  std::optional<std::vector<Folder::Entry>> entries;
  if (folder) entries = folder->entries(failure);
  if (!entries) {
    // The path goes into the failure itself because the caller formats it without naming a folder;
    // several address books may be given.
    failure.name = path;
    return failure;
  }
  // Reached only after the listing succeeded. The planner takes a contact missing from a followed
  // folder for removed and deletes its events, so a folder that could not be listed must not count
  // as followed.
  input.contact_folders.push_back(path);
  // File names are unique only within one folder: two address books may both hold "1.vcf". The
  // list is filled completely before KnownFiles takes pointers into it.
  std::vector<SyncedContact> of_folder;
  if (state) {
    for (const SyncedContact& c : state->contacts) {
      if (c.folder == path) of_folder.push_back(c);
    }
  }
  const KnownFiles<SyncedContact> known(of_folder);
  for (const Folder::Entry& e : *entries) {
    if (e.name.starts_with('.') || !has_extension(e.name, ".vcf") || !e.regular) continue;
    ContactFile& contact = input.contacts.emplace_back();
    contact.folder = path;
    contact.name = e.name;
    contact.stamp = stamp_of(e);
    if (const SyncedContact* was = known.unchanged(e.name, contact.stamp)) {
      contact.unread = true;
      contact.digest = was->digest;
      contact.events = was->events;
      continue;
    }
    const std::optional<std::string> bytes = folder->read(e.name, interchange::kMaxLineBytes);
    if (!bytes) {
      // Unreadable for now: its events stay as they are, and it is read again next time.
      if (const SyncedContact* was = known.named(e.name)) {
        contact.digest = was->digest;
        contact.events = was->events;
        // The old stamp, not the one just seen: with the new one the next sync would take the file
        // for unchanged and not read it.
        contact.stamp = was->stamp;
      } else {
        // Not known and not readable, so the half-filled entry is dropped. Left in, it would enter
        // the state with its current stamp and no events, and later syncs would pass over it until
        // the file changed.
        input.contacts.pop_back();
      }
      continue;
    }
    contact.digest = digest_of(*bytes);
    const interchange::ImportOutcome outcome = interchange::parse_import(e.name, *bytes, options);
    if (const auto* result = std::get_if<interchange::ImportResult>(&outcome)) {
      contact.events.assign(result->events.begin(), result->events.end());
    }
  }
  return std::nullopt;
}

// The text of the file for `write`: the export's own for that event and occurrence.
std::string item_text(const FileWrite& write, const interchange::IcsFrame& frame, std::time_t now,
                      std::optional<long> alarm) {
  // The export numbers equal events by counting them, so the event is repeated `occurrence` times
  // and each call overwrites `text`; the last one stays. For occurrence 3, three copies go in and
  // the third one's text comes out, matching the name made from event_uid(e, 3).
  std::string text;
  const std::vector<EventRecord> copies(static_cast<std::size_t>(write.occurrence), write.event);
  interchange::each_ics_event(interchange::records_of(copies), now, alarm,
                              [&](std::string_view, std::string_view event) {
                                text.assign(frame.head).append(event).append(frame.tail);
                              });
  return text;
}

std::string count_text(std::size_t count, std::string_view what) {
  return std::to_string(count).append(" ").append(what);
}

// The file counts are passed in because they can differ from the plan: a real run gives what was
// done, a dry run what was planned. Example: "sync: 1 changed from the folder, 0 deleted, 2 added;
// 1 file written, 0 removed".
std::string summary_of(const SyncPlan& plan, std::size_t written, std::size_t removed) {
  std::string text =
      "sync: " + count_text(static_cast<std::size_t>(plan.changed), "changed from the folder, ") +
      count_text(static_cast<std::size_t>(plan.deleted), "deleted, ") +
      count_text(static_cast<std::size_t>(plan.added), "added; ") +
      count_text(written, written == 1 ? "file written, " : "files written, ") +
      count_text(removed, "removed");
  if (!plan.left_alone.empty()) {
    text.append("; ").append(count_text(plan.left_alone.size(), "left alone: "));
    for (std::size_t i = 0; i < plan.left_alone.size(); ++i) {
      text.append(i == 0 ? "" : ", ").append(plan.left_alone[i]);
    }
  }
  return text;
}

}  // namespace

std::unique_ptr<SyncFolder> open_sync_folder(eventfile::FileSystem& fs, const std::string& path,
                                             eventfile::Failure& failure) {
  // Never made here: a folder that is not there is a mistyped name, not an empty calendar.
  eventfile::FileStatus status;
  // Opened once just to look at it. The status is asked of the open descriptor, which is closed
  // before the checks below so that none of their returns leaves it open.
  const eventfile::SysResult opened = fs.open(path, {.access = eventfile::Access::read_only});
  if (!opened.ok()) {
    failure = {eventfile::FileOperation::open, opened.error};
    return nullptr;
  }
  const bool looked = fs.status(static_cast<int>(opened.value), status).ok();
  fs.close(static_cast<int>(opened.value));
  if (!looked || !status.directory) {
    failure = {eventfile::FileOperation::status, kNotFolder};
    return nullptr;
  }
  // Compared with the effective user, whose rights the file calls use. Address books pass through
  // here too, so another user's contacts folder is refused although it would only be read.
  if (status.owner != ::geteuid()) {
    failure = {eventfile::FileOperation::status, kOthersSyncFolder};
    return nullptr;
  }
  std::vector<std::string> created;
  std::optional<Folder> folder = Folder::open(fs, path, failure, created);
  if (!folder) return nullptr;
  return std::make_unique<OpenedFolder>(std::move(*folder));
}

int sync_events(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  // Asked before any folder is opened, so that a missing calendar library ends the run with
  // nothing read, locked or changed.
  if (const std::string why = interchange::ical_module_error(); !why.empty()) {
    complain(env, why);
    return kFailed;
  }
  eventfile::Failure failure;
  eventfile::FileSystem& typed = env.typed_file_system(files.file_system());
  // Kept in this function until the whole sync returns, so the folder's lock covers reading,
  // planning and writing alike.
  const std::unique_ptr<SyncFolder> folder = open_sync_folder(typed, invocation.output, failure);
  if (!folder) {
    complain(env, failure_line(failure, invocation.output));
    return kFailed;
  }
  return sync_events(invocation, env, files, *folder);
}

namespace {

// One sync, step by step: the two sides read, the plan made, then reminder.dat replaced,
// the folder's files written and removed, and last the state that names them.
class SyncRun {
 public:
  SyncRun(const Invocation& invocation, Environment& env, eventfile::Files& files,
          SyncFolder& folder)
      : invocation_(invocation), env_(env), files_(files), folder_(folder) {}

  // Meant to be called once per object, since read_sides adds to input_ without clearing it. Up to
  // the dry-run return nothing has been written; after it the order of the calls is what lets a
  // stopped sync be resumed.
  int run() {
    if (!read_sides()) return kFailed;
    SyncPlan plan = plan_sync(input_);
    for (const std::string& note : plan.notes) complain(env_, "sync: " + note);
    if (invocation_.dry_run) return show(plan);
    if (plan.events_changed && !replace_events(plan)) return kFailed;
    // By now the new events are committed. When the plan changed no event, the lock is given up
    // here without a commit, and reminder.dat keeps its content.
    lock_.reset();
    std::size_t written = 0, removed = 0;
    if (!change_folder(plan, written, removed)) return kFailed;
    complain(env_, summary_of(plan, written, removed));
    return kDone;
  }

 private:
  // Always returns false, so that a step can report and give up in one statement.
  bool fail(const std::string& name, const eventfile::Failure& failure) {
    complain(env_, failure_line(failure, name));
    return false;
  }

  // The state is read first because contacts and items are both compared with it. An absent state
  // means a first sync; one that was read but cannot be decoded gives a warning and is then
  // treated the same way.
  bool read_sides() {
    eventfile::FileSystem& typed = env_.typed_file_system(files_.file_system());
    const base::Date today = env_.clock.today();
    const interchange::ImportOptions options{today.year, today.month, today.day, false};
    const std::optional<std::string> state = folder_.read(state_name_, kMostStateBytes);
    input_.state = state ? decode_state(*state) : std::nullopt;
    if (state && !input_.state) {
      complain(env_, "sync: " + base::quoted(invocation_.output) +
                         ": the state of the last sync is damaged; files matched by content");
    }
    for (const std::string& contacts : invocation_.contacts) {
      if (const auto why = read_contacts(typed, contacts, input_.state, options, input_)) {
        complain(env_, failure_line(*why));
        return false;
      }
    }
    // Held until reminder.dat is replaced, so that no other change comes in between.
    existed_ = event_file_exists(files_);
    // Typed in the wrong folder, a sync would take every event for deleted and empty the
    // calendar on every device.
    if (!existed_ && input_.state && !input_.state->files.empty()) {
      complain(env_, std::string("no ")
                         .append(eventfile::kEventFileName)
                         .append(" in ")
                         .append(base::quoted(folder_text(env_.home)))
                         .append(", but ")
                         .append(base::quoted(invocation_.output))
                         .append(" was synced with one; nothing changed (name the folder of the "
                                 "events with -C DIR or ")
                         .append(kDataHomeVariable)
                         .append(")"));
      return false;
    }
    // Taken before the events are read, so that the plan is made from the very records it will
    // replace. A dry run takes no lock, and for an absent file replace_events takes it later.
    if (existed_ && !invocation_.dry_run) lock_.emplace(files_, eventfile::kEventFileName);
    if (existed_) {
      for_each_event(files_,
                     [&](std::int64_t, const EventRecord& e) { input_.events.push_back(e); });
    }
    if (const auto why = read_items(folder_, input_.state, options, input_)) {
      return fail(invocation_.output, *why);
    }
    return true;
  }

  int show(const SyncPlan& plan) {
    Output out(env_.output);
    // The steps go to the output by themselves; the summary is sent through complain, so it does
    // not mix with them.
    for (const std::string& step : plan.steps) out.write(step + "\n");
    if (!out.finish(env_.error)) return kFailed;
    complain(env_, summary_of(plan, plan.writes.size(), plan.removals.size()) +
                       " (a dry run: nothing changed)");
    return kDone;
  }

  bool replace_events(const SyncPlan& plan) {
    // No lock here means that reminder.dat was absent when the sides were read. Should it hold
    // anything now, another program made it since, and the plan, which knows nothing of those
    // events, would wipe them out.
    if (!lock_) {
      lock_.emplace(files_, eventfile::kEventFileName);
      if (lock_->old_length() != 0) {
        complain(env_, base::quoted(eventfile::kEventFileName) +
                           ": made by another program meanwhile; nothing changed");
        return false;
      }
    }
    lock_->copy(0, eventfile::kRecordSize);  // record 1 is other programs' to keep
    // plan.events is the complete new list, not just the changes, so the records after the first
    // are written afresh.
    for (const EventRecord& e : plan.events) lock_->append(eventfile::encode(e));
    lock_->commit();
    return true;
  }

  // Writes come before removals, and both before the state. A failure on the way returns before
  // the state is replaced, so the old state stays and the next sync compares against it.
  bool change_folder(SyncPlan& plan, std::size_t& written, std::size_t& removed) {
    const interchange::IcsFrame frame = interchange::ics_frame();
    std::vector<SyncedFile> written_files;
    for (const FileWrite& write : plan.writes) {
      if (folder_.stamp(write.name)) continue;  // made meanwhile: its event gets a file next time
      const std::string text = item_text(write, frame, env_.clock.now(), invocation_.alarm_seconds);
      if (const auto why = folder_.replace(write.name, text)) return fail(write.name, *why);
      // The stamp is left empty for now: only after the commit is the file in its final place, and
      // a stamp taken earlier might not match it.
      written_files.push_back({write.name, {}, digest_of(text), write.event});
    }
    written = written_files.size();
    for (const FileRemoval& removal : plan.removals) {
      // A file that has vanished gives an empty stamp, which also differs, and its entry goes back
      // into the state. The next sync then finds neither file nor event and drops the entry.
      if (folder_.stamp(removal.name) != removal.was.stamp) {
        plan.state.files.push_back(removal.was);  // changed meanwhile: judged next time
        continue;
      }
      if (const auto why = folder_.remove(removal.name)) return fail(removal.name, *why);
      ++removed;
    }
    // The items are in place and lasting before the state that names them.
    if (written > 0 || removed > 0) {
      if (const auto why = folder_.commit()) return fail(invocation_.output, *why);
    }
    for (SyncedFile& file : written_files) {
      // If the file is already gone again, an empty stamp is saved; it should match no real file,
      // so whatever has that name next time is read.
      file.stamp = folder_.stamp(file.name).value_or(FileStamp{});
      plan.state.files.push_back(std::move(file));
    }
    // A quiet sync ends here without writing to the folder.
    if (!plan.state_changed) return true;
    if (const auto why = folder_.replace(state_name_, encode_state(plan.state))) {
      return fail(state_name_, *why);
    }
    // A second commit, because the first one covered only the items and came before the state was
    // replaced.
    if (const auto why = folder_.commit()) return fail(invocation_.output, *why);
    return true;
  }

  const Invocation& invocation_;
  Environment& env_;
  eventfile::Files& files_;
  SyncFolder& folder_;
  const std::string state_name_{kSyncStateName};
  SyncInput input_;
  bool existed_ = false;
  // Empty in a dry run, and while reminder.dat does not exist until replace_events creates it.
  std::optional<eventfile::FileChange> lock_;
};

}  // namespace

int sync_events(const Invocation& invocation, Environment& env, eventfile::Files& files,
                SyncFolder& folder) {
  return SyncRun(invocation, env, files, folder).run();
}

}  // namespace commands
