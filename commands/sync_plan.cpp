/*
 * Decides what a sync must change, without touching a file. plan_sync runs four passes over one
 * Planner: contacts, files the state knows, files it does not, and last the events that still lack
 * a file. The passes share a Slots, where an event can be tied to one file only, so two equal
 * events need two files. Each pass also adds its steps, counts and entries for the next state to
 * the same SyncPlan. When they are done, the surviving and added events are merged by date into
 * the new reminder.dat list.
 */
#include "commands/sync_plan.h"

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "base/cp437.h"
#include "base/quote.h"
#include "eventfile/order.h"
#include "interchange/export.h"

namespace commands {

namespace {

using eventfile::EventRecord;

// The encoded record serves as the hash key. The length is passed along because the bytes may
// include zeros, at which a plain C string would end.
std::string key_of(const EventRecord& r) {
  const auto bytes = eventfile::encode(r);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// reminder.dat's events as the sync goes through them: each either tied to a file (through
// the state or a match) or still free, alive or deleted, old or added.
class Slots {
 public:
  explicit Slots(const std::vector<EventRecord>& events) {
    for (const EventRecord& e : events) add(e, false, false);
  }

  // The index returned stays valid, since slots are marked dead but not erased. A tied event is
  // left out of free_, so no other file can take it.
  std::size_t add(const EventRecord& r, bool tied, bool added = true) {
    const std::size_t i = slots_.size();
    slots_.push_back({r, true, tied, added});
    ++alive_[key_of(r)];
    if (!tied) free_[key_of(r)].push_back(i);
    return i;
  }

  // Ties the first free event equal to `r`.
  std::optional<std::size_t> take(const EventRecord& r) {
    const auto found = free_.find(key_of(r));
    if (found == free_.end()) return std::nullopt;
    std::deque<std::size_t>& queue = found->second;
    // The queue may still name events removed since they were queued, as contacts() does; those
    // are discarded here. With equal events in slots 3 and 7, the first call gives 3, the second
    // 7, the third nothing.
    while (!queue.empty()) {
      const std::size_t i = queue.front();
      queue.pop_front();
      if (slots_[i].alive && !slots_[i].tied) {
        slots_[i].tied = true;
        return i;
      }
    }
    return std::nullopt;
  }

  // The first alive event equal to `r`, tied or free.
  std::optional<std::size_t> find(const EventRecord& r) const {
    // The count is looked at first so that the walk through the slots is made only when there is
    // something to find.
    if (alive_.contains(key_of(r)) && alive_.at(key_of(r)) > 0) {
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].alive && slots_[i].record == r) return i;
      }
    }
    return std::nullopt;
  }

  // To be called once per living slot, or the count would fall too low. The entry in free_ stays
  // behind and is skipped by take.
  void remove(std::size_t i) {
    slots_[i].alive = false;
    --alive_[key_of(slots_[i].record)];
  }

  const EventRecord& record(std::size_t i) const { return slots_[i].record; }

  // The free events, which need files, in file order.
  std::vector<std::size_t> free_ones() const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].alive && !slots_[i].tied) found.push_back(i);
    }
    return found;
  }

  // An edited event is one dead slot and one added slot, so it leaves its old position and is
  // placed anew by date. The untouched events keep their order.
  std::vector<EventRecord> result(bool& changed) const {
    std::vector<EventRecord> kept;
    std::vector<EventRecord> added;
    changed = false;
    for (const Slot& s : slots_) {
      if (!s.alive) changed = true;
      if (s.alive) (s.added ? added : kept).push_back(s.record);
    }
    changed = changed || !added.empty();
    return with_added(kept, added);
  }

 private:
  struct Slot {
    EventRecord record;
    bool alive;
    bool tied;
    bool added;
  };
  std::vector<Slot> slots_;
  // How many living events have each key, tied or free.
  std::unordered_map<std::string, int> alive_;
  std::unordered_map<std::string, std::deque<std::size_t>> free_;
};

struct Planner {
  const SyncInput& in;
  SyncPlan plan;
  Slots slots;

  explicit Planner(const SyncInput& input) : in(input), slots(input.events) {}

  void step(std::string text) { plan.steps.push_back(std::move(text)); }

  void contacts();
  // `unseen` starts with the folder's candidate files; state_files takes out those the state
  // knows, and new_files handles the rest.
  void state_files(std::map<std::string, const FolderFile*>& unseen);
  void new_files(const std::map<std::string, const FolderFile*>& unseen);
  void files_for_free_events();
};

std::string contact_words(const ContactFile& c) {
  std::string text = base::quoted(c.name);
  for (const EventRecord& e : c.events) text.append(" ").append(event_words(e));
  return text;
}

void Planner::contacts() {
  const SyncState none;
  const SyncState& state = in.state ? *in.state : none;
  std::map<std::pair<std::string, std::string>, const ContactFile*> present;
  for (const ContactFile& c : in.contacts) present[{c.folder, c.name}] = &c;
  const auto followed = [&](const std::string& folder) {
    return std::find(in.contact_folders.begin(), in.contact_folders.end(), folder) !=
           in.contact_folders.end();
  };
  // Added as import adds them: an event already there is not added twice. The first
  // `moved` of them take the place of events the contact had, and were counted so.
  const auto add_events = [&](const ContactFile& c, int moved) {
    // Added untied, so that the event can be matched to a calendar file by the later passes or be
    // given a new one. Example for the counts: if a changed contact lost one event and gained two,
    // `moved` is 1, and the summary says 1 changed and 1 added.
    for (const EventRecord& e : c.events) {
      if (slots.find(e)) continue;
      slots.add(e, false);
      if (moved > 0) {
        --moved;
      } else {
        ++plan.added;
      }
      step("reminder.dat: add " + event_words(e) + " (contact " + base::quoted(c.name) + ")");
    }
  };
  for (const SyncedContact& was : state.contacts) {
    const auto at = present.find({was.folder, was.name});
    // A folder not named this time is not followed this time: its events stay.
    if (!followed(was.folder)) {
      plan.state.contacts.push_back(was);
      continue;
    }
    const ContactFile* now = at == present.end() ? nullptr : at->second;
    // Taken out so that the last loop sees only contacts the state does not know.
    if (now != nullptr) present.erase(at);
    // Same content, perhaps a new stamp. The events are not looked at, so one of them deleted in
    // Kalendro is not brought back by an unchanged contact.
    if (now != nullptr && now->digest == was.digest) {
      SyncedContact kept = was;
      if (kept.stamp != now->stamp) plan.state_changed = true;
      kept.stamp = now->stamp;
      plan.state.contacts.push_back(std::move(kept));
      continue;
    }
    plan.state_changed = true;
    int moved = 0;
    for (const EventRecord& e : was.events) {
      const bool same = now != nullptr &&
                        std::find(now->events.begin(), now->events.end(), e) != now->events.end();
      if (same) continue;
      if (const auto i = slots.find(e)) {
        slots.remove(*i);
        // Both operands are variables, so this increments one of the two: a lost event of a living
        // contact counts as moved, one of a removed contact as deleted.
        ++(now != nullptr ? moved : plan.deleted);
        step("reminder.dat: delete " + event_words(e) + " (contact " + base::quoted(was.name) +
             (now != nullptr ? " changed)" : " removed)"));
      } else {
        plan.notes.push_back("contact " + base::quoted(was.name) + " changed, and its event " +
                             event_words(e) + " was changed in Kalendro: kept as it is there");
      }
    }
    if (now == nullptr) {
      plan.notes.push_back("contact " + base::quoted(was.name) + " removed: its events deleted");
      continue;
    }
    plan.notes.push_back("contact " + contact_words(*now) + ": changed");
    plan.changed += moved;
    add_events(*now, moved);
    plan.state.contacts.push_back({now->folder, now->name, now->stamp, now->digest, now->events});
  }
  for (const ContactFile& c : in.contacts) {
    if (!present.contains({c.folder, c.name})) continue;
    plan.state_changed = true;
    add_events(c, 0);
    plan.state.contacts.push_back({c.folder, c.name, c.stamp, c.digest, c.events});
  }
}

// Two questions settle each file on record: does reminder.dat still hold the event as last synced
// (`tied`), and does the file still have its old digest? Where one side changed, the other
// follows. Where both did, the file's edit becomes an event of its own.
void Planner::state_files(std::map<std::string, const FolderFile*>& unseen) {
  if (!in.state) return;
  for (const SyncedFile& was : in.state->files) {
    const auto at = unseen.find(was.name);
    const FolderFile* file = at == unseen.end() ? nullptr : at->second;
    if (file != nullptr) unseen.erase(at);
    // contacts() has run already, so an event it deleted is no longer found here unless an equal
    // one is free. The event's calendar file then goes in this same sync.
    const std::optional<std::size_t> tied = slots.take(was.event);
    if (file == nullptr) {
      plan.state_changed = true;
      if (tied) {
        slots.remove(*tied);
        ++plan.deleted;
        step("reminder.dat: delete " + event_words(was.event) + " (" + base::quoted(was.name) +
             " removed)");
      }
      continue;
    }
    if (file->digest == was.digest) {
      if (tied) {
        SyncedFile kept = was;
        if (kept.stamp != file->stamp) plan.state_changed = true;
        // The file was rewritten with the same content; saving its new stamp spares the next sync
        // from reading it.
        kept.stamp = file->stamp;
        plan.state.files.push_back(std::move(kept));
      } else {
        plan.state_changed = true;
        SyncedFile seen = was;
        seen.stamp = file->stamp;  // what the file must still be when it goes
        // The entry is left out of the next state but carried in the removal, so that
        // change_folder can put it back if the file has changed by then.
        plan.removals.push_back({was.name, std::move(seen)});
        step("remove " + base::quoted(was.name) + " (" + event_words(was.event) +
             " deleted or changed)");
      }
      continue;
    }
    if (!file->event) {
      // Kept as it was known, so that the event stays and no second file is made for it.
      plan.left_alone.push_back(base::quoted(was.name) + " (" + file->refusal + ")");
      if (tied) plan.state.files.push_back(was);
      // Without its event the entry is dropped, and the next sync treats the file as one it has
      // not seen.
      plan.state_changed = plan.state_changed || !tied;
      continue;
    }
    plan.state_changed = true;
    const EventRecord& edit = *file->event;
    plan.state.files.push_back({was.name, file->stamp, file->digest, edit});
    if (tied) {
      // The file's text changed but not its event, for instance when only an alarm was added. The
      // new digest saved above is enough.
      if (slots.record(*tied) == edit) continue;
      slots.remove(*tied);
      // Added as tied, or files_for_free_events would write a second file for the event this file
      // already holds.
      slots.add(edit, true);
      ++plan.changed;
      step("reminder.dat: change " + event_words(was.event) + " to " + event_words(edit) +
           " (from " + base::quoted(was.name) + ")");
    } else if (!slots.take(edit)) {
      // Reached only when no free event equals the edit. If the same change was made on both
      // sides, the condition has already tied the two together.
      slots.add(edit, true);
      ++plan.added;
      plan.notes.push_back(base::quoted(was.name) + " was edited to " + event_words(edit) +
                           " while its event " + event_words(was.event) +
                           " was changed or deleted in Kalendro: the edit kept as an event of "
                           "its own");
      step("reminder.dat: add " + event_words(edit) + " (from " + base::quoted(was.name) + ")");
    }
  }
}

void Planner::new_files(const std::map<std::string, const FolderFile*>& unseen) {
  std::map<std::string, int> claims;
  for (const auto& [name, file] : unseen) {
    if (file->event) ++claims[file->uid];
  }
  for (const auto& [name, file] : unseen) {
    if (!file->event) {
      plan.left_alone.push_back(base::quoted(name) + " (" + file->refusal + ")");
      continue;
    }
    // Neither file is preferred: those sharing the UID are left alone and out of the state, so
    // they are judged again at the next sync.
    if (claims[file->uid] > 1) {
      plan.left_alone.push_back(base::quoted(name) + " (another file has its UID)");
      continue;
    }
    plan.state_changed = true;
    plan.state.files.push_back({name, file->stamp, file->digest, *file->event});
    // A first sync, or one after a damaged state, pairs files and events here by content, so an
    // event that is in both places is not added twice.
    if (slots.take(*file->event)) continue;
    slots.add(*file->event, true);
    ++plan.added;
    step("reminder.dat: add " + event_words(*file->event) + " (from " + base::quoted(name) + ")");
  }
}

void Planner::files_for_free_events() {
  // The folder's names, the state's and those given in this pass: a first sync gives
  // every event one.
  std::unordered_set<std::string> taken(in.taken_names.begin(), in.taken_names.end());
  // Names of files due for removal are still among taken_names, and must be: change_folder writes
  // before it removes, and would skip a write to a name still in use.
  for (const SyncedFile& f : plan.state.files) taken.insert(f.name);
  for (const std::size_t i : slots.free_ones()) {
    const EventRecord& e = slots.record(i);
    // Equal events would get the same name, so the occurrence number is raised until one is free:
    // the first of two takes the name for 1, the second finds it taken and gets the one for 2.
    for (int occurrence = 1;; ++occurrence) {
      std::string name = interchange::event_uid(e, occurrence) + ".ics";
      if (taken.contains(name)) continue;
      step("write " + base::quoted(name) + " (" + event_words(e) + ")");
      plan.writes.push_back({name, e, occurrence});
      taken.insert(std::move(name));
      break;
    }
  }
  plan.state_changed = plan.state_changed || !plan.writes.empty();
}

}  // namespace

std::string event_words(const EventRecord& e) {
  std::string text = std::to_string(e.month) + "/" + std::to_string(e.day);
  // Year 0 stands for an event without a year: 3/14 then, and 3/14/1990 with one.
  if (e.year != 0) text.append("/").append(std::to_string(e.year));
  std::string description = eventfile::description_text(e);
  while (!description.empty() && (description.back() == ' ' || description.back() == '\0'))
    description.pop_back();
  return text.append(" '").append(base::quoted(base::cp437_to_utf8(description))).append("'");
}

std::vector<EventRecord> with_added(const std::vector<EventRecord>& events,
                                    const std::vector<EventRecord>& added) {
  // Of events added on one date, the one added last comes first.
  std::vector<std::size_t> order(added.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes, not records, because the position in `added` breaks ties. With A and B both on
  // 3/1, added in that order, and C on 2/1, the result is C, B, A.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto ka = eventfile::date_key(added[a]);
    const auto kb = eventfile::date_key(added[b]);
    return ka != kb ? ka < kb : a > b;
  });
  std::vector<EventRecord> merged;
  merged.reserve(events.size() + added.size());
  std::size_t next = 0;
  for (const EventRecord& e : events) {
    // The <= puts an added event ahead of old ones on its date: 3/1 added to 2/1, 3/1, 5/1 lands
    // just before the old 3/1. Old events keep their order, so the result is in date order only if
    // they were.
    while (next < order.size() &&
           eventfile::date_key(added[order[next]]) <= eventfile::date_key(e)) {
      merged.push_back(added[order[next++]]);
    }
    merged.push_back(e);
  }
  while (next < order.size()) merged.push_back(added[order[next++]]);
  return merged;
}

SyncPlan plan_sync(const SyncInput& input) {
  Planner p(input);
  // With no state to compare with, one is saved even if both sides are empty.
  if (!input.state) p.plan.state_changed = true;
  // The order of the passes matters: contacts must change the events before files are matched to
  // them, known files claim their events before new files may, and only what is free after that
  // needs a file.
  p.contacts();
  std::map<std::string, const FolderFile*> unseen;
  for (const FolderFile& f : input.files) unseen[f.name] = &f;
  p.state_files(unseen);
  p.new_files(unseen);
  p.files_for_free_events();
  p.plan.events = p.slots.result(p.plan.events_changed);
  // The plan is a member of a local object, which a plain return would copy.
  return std::move(p.plan);
}

}  // namespace commands
