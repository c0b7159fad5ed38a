#include "commands/vdir_export.h"

#include <map>
#include <set>

#include "base/quote.h"
#include "commands/vdir_folder.h"
#include "interchange/vdir.h"

namespace commands {

namespace {

// Far above any item the export writes; a larger file is no item of ours.
constexpr std::size_t kMostItemBytes = 64 * 1024;

// A syncer keeps the folder's own settings beside the items; they are not ours to judge.
bool is_folder_setting(const std::string& name) { return name == "displayname" || name == "color"; }

// The content of a file Kalendro wrote, or nothing when it cannot tell it is one.
std::optional<std::string> own_content(const VdirFolder& folder, const VdirFolder::Entry& entry) {
  // A second name could be anyone's file; removing or replacing ours would change it there.
  if (!entry.regular || entry.links != 1 || !interchange::is_item_file_name(entry.name)) {
    return std::nullopt;
  }
  std::optional<std::string> content = folder.read(entry.name, kMostItemBytes);
  if (!content || !interchange::is_own_item(entry.name, *content)) return std::nullopt;
  return content;
}

}  // namespace

VdirOutcome write_vdir(const std::string& path, const std::string& calendar) {
  VdirOutcome outcome;
  std::string error;
  const std::optional<VdirFolder> folder = VdirFolder::open(path, error);
  // Names read from the folder are anyone's: quoted, they cannot act on a terminal.
  const auto fail = [&](const std::string& name, const std::string& why) {
    outcome.messages.push_back(base::quoted(name) + ": " + why);
    outcome.ok = false;
    return outcome;
  };
  if (!folder) return fail(path, error);
  const auto entries = folder->entries(error);
  if (!entries) return fail(path, error);

  std::map<std::string, std::string> wanted;  // file name -> text
  for (interchange::CalendarItem& item : interchange::split_calendar(calendar)) {
    wanted.emplace(std::move(item.file_name), std::move(item.text));
  }
  std::vector<std::string> gone;
  for (const VdirFolder::Entry& entry : *entries) {
    const auto want = wanted.find(entry.name);
    const std::optional<std::string> content = own_content(*folder, entry);
    if (want != wanted.end()) {
      if (!content) {
        fail(folder->shown(entry.name),
             "not written by Kalendro, left alone; its event is not exported");
      } else if (interchange::same_item(*content, want->second)) {
        wanted.erase(want);
      }
      continue;
    }
    if (content) {
      gone.push_back(entry.name);
    } else if (!is_folder_setting(entry.name)) {
      outcome.messages.push_back(base::quoted(folder->shown(entry.name)) +
                                 ": not written by Kalendro, left alone");
    }
  }
  if (!outcome.ok) return outcome;  // nothing written when any event cannot be

  for (const auto& [name, text] : wanted) {
    if (const auto failed = folder->replace(name, text)) return fail(folder->shown(name), *failed);
  }
  for (const std::string& name : gone) {
    if (const auto failed = folder->remove(name)) return fail(folder->shown(name), *failed);
  }
  if (const auto failed = folder->sync()) return fail(path, *failed);
  return outcome;
}

}  // namespace commands
