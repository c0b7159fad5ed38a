/*
 * Records the calls made on a wrapped file system and later works out every directory image a
 * crash could leave. While recording, each override makes the real call first, then logs it if it
 * succeeded, all under mutex_, so log_ keeps the order of the real calls. Files are tracked by the
 * recorder's own numbers, not by name, so a write stays with its file through renames.
 * for_each_crash_state replays the log up to a point, splits it into what is durable and what is
 * still in doubt, and combines the doubtful names with the doubtful contents.
 */
#include "testing/crash_states.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "testing/temp_directory.h"

namespace test_support {

using eventfile::SysResult;

namespace {

constexpr std::int64_t kSector = 512;
// Beyond this many combinations of a file's unsynced writes, each write is varied alone
// against the rest: kept in order up to it, or lost while all others are kept.
constexpr std::size_t kMostCombinations = 4096;

using Entry = CrashRecorder::Entry;

// What part of one unsynced write reached the disk.
struct Outcome {
  enum Kind { kLost, kWhole, kHead, kTail, kZeros } kind;
  std::int64_t boundary = 0;  // kHead: kept before it; kTail: kept from it on
};

// Boundaries count from the start of the file and must lie strictly inside the write. A write of
// 600 bytes at offset 500 ends at 1100, so b takes 512 and 1024 and there are 3 + 2 * 2 = 7
// outcomes. A write that starts on a boundary is not cut there: at offset 512 the first b is 1024.
std::vector<Outcome> outcomes_of(const Entry& write) {
  std::vector<Outcome> all = {{Outcome::kLost}, {Outcome::kWhole}, {Outcome::kZeros}};
  const std::int64_t end = write.offset + static_cast<std::int64_t>(write.bytes.size());
  for (std::int64_t b = (write.offset / kSector + 1) * kSector; b < end; b += kSector) {
    all.push_back({Outcome::kHead, b});
    all.push_back({Outcome::kTail, b});
  }
  return all;
}

// Changes `content` in place, so callers apply writes in log order and a later write wins where
// two overlap.
void apply(std::string& content, const Entry& write, const Outcome& outcome) {
  const std::int64_t end = write.offset + static_cast<std::int64_t>(write.bytes.size());
  std::int64_t from = write.offset;
  std::int64_t to = end;
  switch (outcome.kind) {
    case Outcome::kLost:
      return;
    case Outcome::kWhole:
      break;
    case Outcome::kHead:
      to = outcome.boundary;
      break;
    case Outcome::kTail:
      from = outcome.boundary;
      break;
    case Outcome::kZeros:
      // An empty range copies nothing, so only the resize below has an effect. Where the file
      // already reaches `end`, this outcome equals a lost write.
      from = to;
      break;
  }
  // The length reaches the end of what was kept; a tail or a length alone leaves zeros
  // before it where the file was shorter.
  const std::int64_t length = outcome.kind == Outcome::kHead ? to : end;
  // The length only grows; a write inside the file must not cut off what follows it.
  if (static_cast<std::int64_t>(content.size()) < length) {
    content.resize(static_cast<std::size_t>(length), '\0');
  }
  // `from` and `to` are file positions, so the write's offset is taken off to index its bytes. A
  // tail kept from 512 of a write at 500 starts at its byte 12.
  std::copy(write.bytes.begin() + (from - write.offset), write.bytes.begin() + (to - write.offset),
            content.begin() + from);
}

// A file during replay. `pending` points into log_, so it is valid only while the log does not
// grow; for_each_crash_state holds the mutex for that time.
struct Inode {
  std::string durable;
  std::vector<const Entry*> pending;
};

// Every content a file may show: its durable bytes with each unsynced write's outcome.
std::set<std::string> contents_of(const Inode& inode) {
  std::set<std::string> contents;
  const auto& writes = inode.pending;
  std::vector<std::vector<Outcome>> choices;
  std::size_t combinations = 1;
  for (const Entry* w : writes) {
    choices.push_back(outcomes_of(*w));
    // Capping the product at each step keeps it from overflowing however many writes there are.
    // Seven writes of three outcomes give 2187 and are fully combined; eight give 6561, which is
    // stored as 4097 and takes the shorter way below.
    combinations = std::min(kMostCombinations + 1, combinations * choices.back().size());
  }
  if (combinations <= kMostCombinations) {
    // One digit per write, each an index into that write's outcomes. With no writes the loop runs
    // once and inserts the durable bytes alone, so the result is never empty.
    std::vector<std::size_t> pick(writes.size(), 0);
    for (;;) {
      std::string content = inode.durable;
      for (std::size_t i = 0; i < writes.size(); ++i)
        apply(content, *writes[i], choices[i][pick[i]]);
      contents.insert(content);
      // Counts up with carry: a digit that runs out returns to 0 and the next one advances. When
      // the last digit carries, every combination has been built.
      std::size_t i = 0;
      while (i < pick.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
      if (i == pick.size()) break;
    }
    return contents;
  }
  // The work grows with the sum of the outcomes instead of their product: eight writes of three
  // outcomes build 8 * 4 + 1 = 33 contents. The last round, with k equal to the number of writes,
  // is the one where all are kept.
  for (std::size_t k = 0; k <= writes.size(); ++k) {
    // Writes before k kept, write k in any outcome, the rest lost.
    const std::size_t variants = k < writes.size() ? choices[k].size() : 1;
    for (std::size_t v = 0; v < variants; ++v) {
      std::string content = inode.durable;
      for (std::size_t i = 0; i < k; ++i) apply(content, *writes[i], {Outcome::kWhole});
      if (k < writes.size()) apply(content, *writes[k], choices[k][v]);
      contents.insert(content);
    }
    if (k < writes.size()) {
      // Write k lost, every other kept.
      std::string content = inode.durable;
      for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i != k) apply(content, *writes[i], {Outcome::kWhole});
      }
      contents.insert(content);
    }
  }
  return contents;
}

// The folder whose entry a name is: "" for the seam's own.
std::string folder_of(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return "";
  // A slash in first place is itself the folder, so "/x" belongs to "/" and not to the seam's own
  // folder.
  return slash == 0 ? "/" : std::string(name.substr(0, slash));
}

// Brings a synced directory to the spelling folder_of gives. The two are then compared as plain
// text.
std::string folder_named(std::string_view directory) {
  return directory == "." ? "" : std::string(directory);
}

// The folders whose sync makes the entry durable: a rename needs both of its names'.
std::set<std::string> folders_owed(const Entry& e) {
  // A set, so a rename within one folder owes a single sync, while "t" to "d/a" owes two.
  std::set<std::string> owed = {folder_of(e.name)};
  if (e.kind == Entry::kRename) owed.insert(folder_of(e.to));
  return owed;
}

// Must also work when earlier entries were left out, as for_each_crash_state tries every subset of
// the pending ones.
void apply_entry(std::map<std::string, int>& names, const Entry& e) {
  switch (e.kind) {
    case Entry::kCreate:
      names[e.name] = e.inode;
      break;
    case Entry::kRemove:
      names.erase(e.name);
      break;
    case Entry::kRename: {
      const auto from = names.find(e.name);
      // The old name may be missing, or belong to another file, if an earlier entry did not reach
      // the disk. Then only the new name is set: with the creation of "t" lost and its rename to
      // "a" kept, the file shows as "a".
      if (from != names.end() && from->second == e.inode) names.erase(from);
      names[e.to] = e.inode;
      break;
    }
    default:
      break;
  }
}

}  // namespace

DirectoryImage image_of_directory(const std::string& path) {
  DirectoryImage image;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    // is_regular_file follows links, so a link to a regular file has to be ruled out separately.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    // Names are made relative to `path` so that they match the names passed to the recorder. A
    // file for which read_file gives no value is entered as empty.
    image[std::filesystem::relative(entry.path(), path).string()] =
        read_file(entry.path().string()).value_or("");
  }
  return image;
}

CrashRecorder::CrashRecorder(eventfile::FileSystem& real, const DirectoryImage& initial)
    : eventfile::FileSystemWrapper(real), initial_(initial) {
  for (const auto& [name, bytes] : initial_) {
    initial_inodes_[name] = next_inode_;
    // If the file cannot be opened or its status read, it stays known by name alone until a later
    // open learns its identity.
    if (const auto id = identity_of(name)) identities_[*id] = next_inode_;
    names_[name] = next_inode_++;
  }
}

// Goes to target() directly, so this probing open appears neither in the log nor in descriptors_.
std::optional<std::pair<std::uint64_t, std::uint64_t>> CrashRecorder::identity_of(
    std::string_view name) {
  const SysResult opened = target().open(name, {.access = eventfile::Access::read_only});
  if (!opened.ok()) return std::nullopt;
  const auto id = identity_of_descriptor(static_cast<int>(opened.value));
  target().close(static_cast<int>(opened.value));
  return id;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> CrashRecorder::identity_of_descriptor(
    int descriptor) {
  eventfile::FileStatus status;
  if (!target().status(descriptor, status).ok()) return std::nullopt;
  return std::pair(status.device, status.inode);
}

int CrashRecorder::recorded() const {
  std::lock_guard guard(mutex_);
  return static_cast<int>(log_.size());
}

// A file without a name is reached by no later open, and the system may give its inode
// number to a new file.
void CrashRecorder::forget_if_unnamed(int inode) {
  // Callers hold the mutex and have already changed names_, so a match here means the file still
  // has some name. Descriptors stay mapped: writes through one that is still open keep going to
  // the same number.
  for (const auto& [name, named] : names_) {
    if (named == inode) return;
  }
  std::erase_if(identities_, [&](const auto& entry) { return entry.second == inode; });
}

// -1 stands for a descriptor with no mapping here. Callers hold the mutex.
int CrashRecorder::inode_of(int descriptor) const {
  const auto found = descriptors_.find(descriptor);
  return found == descriptors_.end() ? -1 : found->second;
}

// A failed open changes no state. Otherwise the descriptor is mapped in one of three ways: to a
// file known by identity, to a fresh number that gets no name, or to the number its name has,
// after logging a creation if the name is new.
SysResult CrashRecorder::open(std::string_view name, eventfile::OpenRequest request) {
  std::lock_guard guard(mutex_);
  const std::string key(name);
  const SysResult result = target().open(name, request);
  if (!result.ok()) return result;
  const int descriptor = static_cast<int>(result.value);
  // A file already known, under this name or reached through a link, is the same file.
  const auto id = identity_of_descriptor(descriptor);
  const auto known = id ? identities_.find(*id) : identities_.end();
  if (known != identities_.end()) {
    descriptors_[descriptor] = known->second;
    return result;
  }
  if (names_.count(key) == 0 && !request.create) {
    // A file outside the recorded folders, or one the recorder did not know: only read.
    descriptors_[descriptor] = next_inode_++;
    return result;
  }
  if (names_.count(key) == 0) {
    // Created by this open (or a file the recorder did not know, taken as new and empty).
    names_[key] = next_inode_;
    Entry& e = log_.emplace_back(Entry{Entry::kCreate});
    e.inode = next_inode_++;
    e.name = key;
  }
  // Lets a later open through another path find this file by its identity.
  if (id) identities_[*id] = names_[key];
  descriptors_[descriptor] = names_[key];
  return result;
}

SysResult CrashRecorder::write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                  std::int64_t offset) {
  std::lock_guard guard(mutex_);
  const SysResult result = target().write_at(descriptor, bytes, offset);
  // Only the bytes the system took are logged: if 4 of 10 were written, the entry holds 4. A
  // failed or empty write leaves no entry.
  if (result.ok() && result.value > 0) {
    Entry& e = log_.emplace_back(Entry{Entry::kWrite});
    e.inode = inode_of(descriptor);
    e.offset = offset;
    e.bytes.assign(bytes.begin(), bytes.begin() + result.value);
  }
  return result;
}

SysResult CrashRecorder::sync(int descriptor) {
  std::lock_guard guard(mutex_);
  const SysResult result = target().sync(descriptor);
  // A failed sync is not logged, so the writes before it stay in doubt.
  if (result.ok()) log_.emplace_back(Entry{Entry::kSync}).inode = inode_of(descriptor);
  return result;
}

SysResult CrashRecorder::close(int descriptor) {
  std::lock_guard guard(mutex_);
  // The system may give the same descriptor number to another file later. Nothing is logged, as
  // closing makes no data durable.
  descriptors_.erase(descriptor);
  return target().close(descriptor);
}

SysResult CrashRecorder::remove(std::string_view name) {
  std::lock_guard guard(mutex_);
  const SysResult result = target().remove(name);
  if (result.ok()) {
    const auto named = names_.find(std::string(name));
    const int inode = named == names_.end() ? -1 : named->second;
    if (named != names_.end()) names_.erase(named);
    // Must follow the erase above, or the removed name would still count as a name of the file.
    forget_if_unnamed(inode);
    log_.emplace_back(Entry{Entry::kRemove}).name = std::string(name);
  }
  return result;
}

SysResult CrashRecorder::rename(std::string_view from, std::string_view to, bool replace) {
  std::lock_guard guard(mutex_);
  const SysResult result = target().rename(from, to, replace);
  if (result.ok()) {
    const std::string old_name(from);
    const int inode = names_.count(old_name) ? names_[old_name] : -1;
    names_.erase(old_name);
    // Looked up before the new name is assigned, since that assignment overwrites the number of
    // the file being replaced.
    const auto replaced = names_.find(std::string(to));
    const int old_inode = replaced == names_.end() ? -1 : replaced->second;
    names_[std::string(to)] = inode;
    // When both names stood for the same file it still has a name. Otherwise the replaced file may
    // have lost its last one: renaming "t" (1) over "a" (0) leaves a = 1 and file 0 unnamed.
    if (old_inode != inode) forget_if_unnamed(old_inode);
    Entry& e = log_.emplace_back(Entry{Entry::kRename});
    e.inode = inode;
    e.name = old_name;
    e.to = std::string(to);
  }
  return result;
}

SysResult CrashRecorder::sync_directory(std::string_view directory) {
  std::lock_guard guard(mutex_);
  const SysResult result = target().sync_directory(directory);
  if (result.ok()) log_.emplace_back(Entry{Entry::kSyncDirectory}).name = folder_named(directory);
  return result;
}

// The first loop replays the log into durable and pending state, the second walks the subsets of
// pending names and, within each, the contents of the files named. The mutex is held while `visit`
// runs, so `visit` must not call the recorder's own methods, which take it too.
std::int64_t CrashRecorder::for_each_crash_state(
    int point, const std::function<void(const DirectoryImage&)>& visit) const {
  std::lock_guard guard(mutex_);
  std::map<int, Inode> inodes;
  for (const auto& [name, bytes] : initial_) inodes[initial_inodes_.at(name)].durable = bytes;
  std::map<std::string, int> durable_names = initial_inodes_;
  std::vector<const Entry*> pending_names;
  std::map<const Entry*, std::set<std::string>> owed;  // folders not yet synced since the entry
  for (int i = 0; i < point && i < static_cast<int>(log_.size()); ++i) {
    const Entry& e = log_[static_cast<std::size_t>(i)];
    switch (e.kind) {
      case Entry::kCreate:
        inodes[e.inode];
        pending_names.push_back(&e);
        owed[&e] = folders_owed(e);
        break;
      case Entry::kWrite:
        inodes[e.inode].pending.push_back(&e);
        break;
      case Entry::kSync: {
        Inode& inode = inodes[e.inode];
        // Applied whole and in log order, these writes join the durable bytes. The file's name
        // gains nothing from this; it still waits for its folder.
        for (const Entry* w : inode.pending) apply(inode.durable, *w, {Outcome::kWhole});
        inode.pending.clear();
        break;
      }
      case Entry::kRemove:
      case Entry::kRename:
        pending_names.push_back(&e);
        owed[&e] = folders_owed(e);
        break;
      case Entry::kSyncDirectory: {
        // Only this folder's entries become durable; another folder's stay in doubt.
        std::vector<const Entry*> still;
        for (const Entry* p : pending_names) {
          // A rename from "t" to "d/a" still owes the seam's own folder after "d" is synced, so it
          // stays pending.
          owed[p].erase(e.name);
          if (owed[p].empty()) {
            apply_entry(durable_names, *p);
          } else {
            still.push_back(p);
          }
        }
        pending_names = std::move(still);
        break;
      }
    }
  }

  std::map<int, std::set<std::string>> contents;
  std::set<DirectoryImage> seen;
  // Each pending name doubles the number of subsets: three give 8.
  const std::size_t subsets = std::size_t{1} << pending_names.size();
  for (std::size_t mask = 0; mask < subsets; ++mask) {
    std::map<std::string, int> names = durable_names;
    for (std::size_t i = 0; i < pending_names.size(); ++i) {
      // Bit i keeps entry i; kept entries are applied in log order.
      if (mask & (std::size_t{1} << i)) apply_entry(names, *pending_names[i]);
    }
    // Every combination of the named files' possible contents.
    std::vector<std::pair<std::string, const std::set<std::string>*>> files;
    for (const auto& [name, inode] : names) {
      // Contents depend on the file and not on the subset, so they are worked out once. Adding to
      // a std::map does not move its other elements, so the pointers stored in `files` stay valid.
      if (!contents.count(inode)) contents[inode] = contents_of(inodes[inode]);
      files.emplace_back(name, &contents[inode]);
    }
    // The same count with carry as in contents_of, one digit per file. No content set is empty, so
    // begin() can be read; with no files, one empty image is built.
    std::vector<std::set<std::string>::const_iterator> pick;
    for (const auto& f : files) pick.push_back(f.second->begin());
    for (;;) {
      DirectoryImage image;
      for (std::size_t i = 0; i < files.size(); ++i) image[files[i].first] = *pick[i];
      // Different subsets or outcomes can give the same image, for instance when a lost write and
      // its zeros look alike.
      if (seen.insert(image).second) visit(image);
      std::size_t i = 0;
      while (i < pick.size() && ++pick[i] == files[i].second->end()) {
        pick[i] = files[i].second->begin();
        ++i;
      }
      if (i == pick.size()) break;
    }
  }
  return static_cast<std::int64_t>(seen.size());
}

}  // namespace test_support
