#include "commands/vdir_export.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/quote.h"
#include "eventfile/folder.h"
#include "eventfile/links.h"
#include "interchange/vdir.h"

namespace commands {

namespace {

// Far above any item the export writes; a larger file is no item of ours.
constexpr std::size_t kMostItemBytes = 64 * 1024;

// A syncer keeps the folder's own settings beside the items; they are not ours to judge.
bool is_folder_setting(const std::string& name) { return name == "displayname" || name == "color"; }

using eventfile::Folder;

// The content of a file Kalendro wrote, or nothing when it cannot tell it is one.
std::optional<std::string> own_content(const Folder& folder, const Folder::Entry& entry) {
  // A second name could be anyone's file; removing or replacing ours would change it there.
  if (!entry.regular || entry.links != 1 || !interchange::is_item_file_name(entry.name)) {
    return std::nullopt;
  }
  std::optional<std::string> content = folder.read(entry.name, kMostItemBytes);
  if (!content || !interchange::is_own_item(entry.name, *content)) return std::nullopt;
  return content;
}

}  // namespace

VdirOutcome write_vdir(eventfile::FileSystem& fs, const std::string& path,
                       const VdirEvents& events) {
  VdirOutcome outcome;
  const auto shown = [&](std::string_view name) {
    return name.empty() ? path : eventfile::beside(path, name);
  };
  const auto failed = [&](eventfile::Failure failure) {
    failure.name = shown(failure.name);
    outcome.failure = std::move(failure);
    return outcome;
  };
  eventfile::Failure failure;
  std::vector<std::string> created;
  std::optional<Folder> folder = Folder::open(fs, path, failure, created);
  for (const std::string& made : created) {
    outcome.notes.push_back("created " + base::quoted(made));
  }
  if (!folder) return failed(failure);
  std::vector<Folder::Entry> found;
  if (const auto listed = folder->entries(found)) return failed(*listed);
  const std::vector<Folder::Entry>* entries = &found;

  // The entry of that name, by a search of the sorted entries; nullptr when there is none.
  const auto entry_of = [&](std::string_view name) -> const Folder::Entry* {
    const auto at = std::lower_bound(
        entries->begin(), entries->end(), name,
        [](const Folder::Entry& entry, std::string_view n) { return entry.name < n; });
    return at != entries->end() && at->name == name ? &*at : nullptr;
  };
  std::string name;
  const auto file_name = [&](std::string_view uid) -> const std::string& {
    return name.assign(uid).append(".ics");
  };

  std::vector<bool> wanted(entries->size());
  events.each_uid([&](std::string_view uid) {
    if (const Folder::Entry* entry = entry_of(file_name(uid))) {
      wanted[static_cast<std::size_t>(entry - entries->data())] = true;
    }
  });
  std::vector<std::string> gone;
  std::vector<bool> taken(entries->size());  // someone else's file under an event's name
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const Folder::Entry& entry = (*entries)[i];
    const bool own = own_content(*folder, entry).has_value();
    if (wanted[i]) {
      if (!own) {
        // One event not written must not hold back the others, nor the removals.
        taken[i] = true;
        // Names read from the folder are anyone's: quoted, they cannot act on a terminal.
        outcome.notes.push_back(base::quoted(shown(entry.name)) +
                                ": not written by Kalendro, left alone; its event is not "
                                "exported");
      }
    } else if (own) {
      gone.push_back(entry.name);
    } else if (!is_folder_setting(entry.name)) {
      outcome.notes.push_back(base::quoted(shown(entry.name)) +
                              ": not written by Kalendro, left alone");
    }
  }
  // A file of ours that says the same already is left as it is.
  std::string text;
  events.each_event([&](std::string_view uid, std::string_view event) {
    if (outcome.failure) return;
    const std::string& file = file_name(uid);
    text.assign(events.head).append(event).append(events.tail);
    if (const Folder::Entry* entry = entry_of(file)) {
      if (taken[static_cast<std::size_t>(entry - entries->data())]) return;
      const std::optional<std::string> content = own_content(*folder, *entry);
      if (content && interchange::same_item(*content, text)) return;
    }
    if (const auto refused = folder->replace(file, text)) failed(*refused);
  });
  if (outcome.failure) return outcome;
  // The folder puts every new file in place before the first old one goes.
  for (const std::string& entry : gone) {
    if (const auto refused = folder->remove(entry)) return failed(*refused);
  }
  if (const auto refused = folder->commit()) return failed(*refused);
  return outcome;
}

}  // namespace commands
