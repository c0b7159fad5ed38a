/*
 * Opens and locks a folder, then replaces and removes files in it so that a reader finds whole
 * contents, old or new. Opening resolves the path, checks owner and mode on the open descriptor,
 * takes the lock, and confirms the path still names that folder. From then on names go through
 * inside_, which is bound to the descriptor and not to the path. A replacement waits in staged_
 * until a full batch, a removal or commit() moves it into place, and commit() then syncs the
 * folder. The listing taken on opening serves the first entries() call, unless a change drops it
 * before.
 */
#include "eventfile/folder.h"

#include <algorithm>
#include <cerrno>

#include "eventfile/links.h"

namespace eventfile {

namespace {

// Files written ahead of their sync: enough for the disk to take them in one go, few enough
// that the descriptors held stay far below the usual limit of 1024.
constexpr std::size_t kStagedAtOnce = 128;

// Leaves entry.name alone, so callers fill in the name themselves.
void described(const FileStatus& status, Folder::Entry& entry) {
  entry.regular = status.regular;
  entry.links = status.links;
  entry.owner = status.owner;
  entry.size = status.size;
  entry.modified_ns = status.modified_ns;
  entry.inode = status.inode;
}

// Without a slash or a dot name, a lookup cannot leave the folder: "../a.ics" is refused for its
// slash.
bool is_bare_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

Failure named(Failure failure, std::string_view name) {
  failure.name = std::string(name);
  return failure;
}

}  // namespace

// Ownership is judged first, so another user's folder gives kForeignFolder whatever its mode. With
// user and private group both 1000, a folder 1000:1000 of mode 0775 passes, since its group bit is
// the user's own; mode 0777 fails on the bit for others.
int folder_refusal(const FileStatus& folder, std::uint32_t user, std::uint32_t group,
                   bool root_may_own, bool sticky_may_share) {
  if (folder.owner != user && !(root_may_own && folder.owner == 0)) return kForeignFolder;
  const bool group_write =
      (folder.mode & 020) != 0 && (group == FileSystem::kNoPrivateGroup || folder.group != group);
  const bool others_write = group_write || (folder.mode & 002) != 0;
  if (others_write && !(sticky_may_share && (folder.mode & 01000) != 0)) return kFolderOthersWrite;
  return 0;
}

std::optional<Failure> make_missing_folders(FileSystem& fs, std::string_view path,
                                            std::vector<std::string>& created) {
  // Skips the leading slash, so that an absolute path starts with "/a" and not with an empty
  // prefix.
  std::size_t at = path.starts_with('/') ? 1 : 0;
  bool missing = false;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string prefix(path.substr(0, slash));
    at = slash + 1;
    // Doubled and trailing slashes give a prefix ending in '/': "a//b" yields "a", "a/" (skipped
    // here) and "a//b".
    if (prefix.empty() || prefix.back() == '/') continue;
    // Once one folder is missing, those below it must be too, so the rest are made without a look.
    if (!missing) {
      FileStatus status;
      const SysResult looked = fs.link_status(prefix, status);
      if (looked.ok()) continue;
      if (looked.error != ENOENT)
        return Failure{FileOperation::status, looked.error, "looking at it"};
      missing = true;
    }
    const SysResult made = fs.make_directory(prefix, 0700);
    // Somebody else made it since the look; it is not ours, so it stays out of `created`.
    if (made.error == EEXIST) continue;
    if (!made.ok()) return Failure{FileOperation::create, made.error, "making it"};
    // Recorded before the sync, so that the caller learns of the folder even when the sync fails.
    created.push_back(prefix);
    // The folder's name must be on disk before anything in it counts for anything.
    const SysResult synced = fs.sync_directory(directory_of(prefix));
    if (!synced.ok())
      return Failure{FileOperation::sync, synced.error, "syncing the folder it is in"};
  }
  return std::nullopt;
}

std::optional<Folder> Folder::open(FileSystem& fs, std::string_view path, Failure& failure,
                                   std::vector<std::string>& created,
                                   std::chrono::milliseconds patience) {
  const Resolved resolved = resolve_own_links(fs, path);
  if (resolved.error != 0) {
    failure = refused_path(resolved.error);
    return std::nullopt;
  }
  if (resolved.missing) {
    if (auto made = make_missing_folders(fs, resolved.path, created)) {
      failure = *made;
      return std::nullopt;
    }
  }
  // No link followed: the name was checked above and must not become one in between.
  const SysResult opened = fs.open(resolved.path, {.access = Access::read_only, .no_follow = true});
  if (!opened.ok()) {
    failure = {FileOperation::open, opened.error, "opening it"};
    return std::nullopt;
  }
  // From here the object owns the descriptor, so each early return below closes it and with it
  // drops the lock.
  Folder folder(fs, static_cast<int>(opened.value));
  FileStatus held;
  if (const SysResult s = fs.status(folder.descriptor_, held); !s.ok() || !held.directory) {
    failure = {FileOperation::open, s.ok() ? ENOTDIR : s.error, "opening it"};
    return std::nullopt;
  }
  // Stricter than the function allows: neither a root-owned folder nor a shared sticky one will do
  // for another user.
  if (const int refusal = folder_refusal(held, fs.user_id(), fs.private_group_id(), false, false)) {
    failure = {FileOperation::open, refusal};
    return std::nullopt;
  }
  // Two writers take turns, so that neither removes what the other just wrote.
  if (const SysResult locked = fs.lock(folder.descriptor_, patience); !locked.ok()) {
    failure = {FileOperation::lock, locked.error, "locking it"};
    return std::nullopt;
  }
  // The wait for the lock may have been long, so the path is looked at again and compared by
  // device and inode with the folder held.
  FileStatus named_now;
  const SysResult looked = fs.link_status(resolved.path, named_now);
  if (!looked.ok() || named_now.symlink || !named_now.same_file(held)) {
    // Renamed away while it was locked: the lock holds a folder nobody names.
    failure = {FileOperation::lock, looked.ok() ? ESTALE : looked.error, "locking it"};
    return std::nullopt;
  }
  // Each one's own lock tells: an export --output into the folder does not take its lock.
  int error = 0;
  folder.inside_ = fs.in_folder(folder.descriptor_, resolved.path, error);
  if (!folder.inside_) {
    failure = {FileOperation::open, error, "opening it"};
    return std::nullopt;
  }
  // Listed once for both: a folder of many files takes a while to list.
  if (const SysResult listed = folder.inside_->list_directory("", folder.listed_); !listed.ok()) {
    failure = {FileOperation::read, listed.error, "listing it"};
    return std::nullopt;
  }
  clear_leftovers(*folder.inside_, "", folder.listed_, is_any_scratch_name, Leftovers::each_locked);
  return folder;
}

// Staged replacements were built on *inside_, and moving the pointer leaves that object at its
// address. The source gets descriptor -1, so that only one of the two closes the folder.
Folder::Folder(Folder&& other) noexcept
    : fs_(other.fs_),
      descriptor_(other.descriptor_),
      inside_(std::move(other.inside_)),
      staged_(std::move(other.staged_)),
      listed_(std::move(other.listed_)) {
  other.descriptor_ = -1;
  other.staged_.clear();
}

// The order matters: staged files are given up while inside_ still exists, and the descriptor goes
// last, so the lock is held until the scratch files are dealt with. Left to member destruction,
// they would go after the lock.
Folder::~Folder() {
  staged_.clear();
  inside_.reset();
  if (descriptor_ >= 0) fs_->close(descriptor_);
}

std::optional<Folder::Entry> Folder::entry(std::string_view name) const {
  FileStatus status;
  if (!is_bare_name(name) || !inside_->link_status(name, status).ok()) return std::nullopt;
  Entry entry{std::string(name)};
  described(status, entry);
  return entry;
}

// Takes the opening's names once; later calls list again. An empty list also means "none kept", so
// an empty folder is simply listed a second time. Statuses are read now, not at opening.
std::optional<Failure> Folder::entries(std::vector<Entry>& found) const {
  std::vector<std::string> names = std::move(listed_);
  listed_.clear();
  if (names.empty()) {
    if (const SysResult listed = inside_->list_directory("", names); !listed.ok()) {
      return Failure{FileOperation::read, listed.error, "listing it"};
    }
  }
  found.clear();
  found.reserve(names.size());
  for (std::string& name : names) {
    FileStatus status;
    Entry entry{std::move(name)};
    // A name that cannot be looked at stays in the result with default fields, so it counts as not
    // regular.
    if (inside_->link_status(entry.name, status).ok()) described(status, entry);
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return std::nullopt;
}

std::optional<std::string> Folder::read(std::string_view name, std::size_t limit) const {
  if (!is_bare_name(name)) return std::nullopt;
  const SysResult opened = inside_->open(name, {.access = Access::read_only, .no_follow = true});
  if (!opened.ok()) return std::nullopt;
  const int descriptor = static_cast<int>(opened.value);
  std::optional<std::string> bytes;
  FileStatus status;
  if (inside_->status(descriptor, status).ok() && status.regular &&
      static_cast<std::uint64_t>(status.size) <= limit) {
    // One byte past the size, to tell a file that grew since it was looked at.
    std::string read(static_cast<std::size_t>(status.size) + 1, '\0');
    std::size_t have = 0;
    for (;;) {
      // Here 1 <= have <= limit, so the buffer really grows and an empty read is never mistaken
      // for the end. With limit 100, a file seen at 10 bytes that grew to 50 goes through buffers
      // of 11, 22, 44 and 88. The cap of limit + 1 leaves room for the one byte that proves the
      // file too long.
      if (have == read.size()) read.resize(std::min(limit + 1, 2 * have));
      const SysResult got = inside_->read_at(
          descriptor,
          std::span(reinterpret_cast<std::uint8_t*>(read.data()) + have, read.size() - have),
          static_cast<std::int64_t>(have));
      if (!got.ok()) break;
      // Only reaching the end sets the result: an empty file gives "", while a read error or too
      // many bytes leaves nullopt.
      if (got.value == 0) {
        read.resize(have);
        bytes = std::move(read);
        break;
      }
      have += static_cast<std::size_t>(got.value);
      if (have > limit) break;
    }
  }
  inside_->close(descriptor);
  return bytes;
}

std::optional<Failure> Folder::replace(std::string_view name, std::string_view bytes) {
  return replace(name,
                 std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<Failure> Folder::replace(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (!is_bare_name(name))
    return Failure{FileOperation::create, EINVAL, "making a file beside it", std::string(name)};
  listed_.clear();  // no longer what the folder holds
  Replacement replacement(*inside_, std::string(name));
  FileStatus old;
  // A symlink or other special entry is not taken as the old file, so its mode and owner are not
  // handed on.
  const bool existed = inside_->link_status(name, old).ok() && old.regular;
  if (auto failed = replacement.create(existed ? &old : nullptr)) return named(*failed, name);
  if (auto failed = replacement.write(bytes)) return named(*failed, name);
  replacement.start_writeback();
  staged_.push_back(std::move(replacement));
  // The 128th staged file puts the whole batch in place at once, before any commit(). A failure
  // returned here may therefore concern an earlier file, which its name tells.
  if (staged_.size() >= kStagedAtOnce) return put_staged_in_place();
  return std::nullopt;
}

// The batch leaves staged_ before the work starts. On a failure, files already renamed stay in
// place and the rest are dropped with the local vector, so a later commit() does not try them
// again.
std::optional<Failure> Folder::put_staged_in_place() {
  std::vector<Replacement> staged = std::move(staged_);
  staged_.clear();
  for (Replacement& replacement : staged) {
    if (auto failed = replacement.put_in_place()) {
      return named(*failed, replacement.path());
    }
  }
  return std::nullopt;
}

std::optional<Failure> Folder::remove(std::string_view name) {
  if (!is_bare_name(name)) {
    return Failure{FileOperation::remove, EINVAL, "removing it", std::string(name)};
  }
  // A failure here leaves the named file untouched. A replacement staged under the same name lands
  // first and is then removed, so the removal wins.
  if (auto failed = put_staged_in_place()) return failed;
  listed_.clear();
  if (const SysResult removed = inside_->remove(name); !removed.ok()) {
    return Failure{FileOperation::remove, removed.error, "removing it", std::string(name)};
  }
  return std::nullopt;
}

// The folder sync must follow the renames it is to make durable. It runs even with nothing staged,
// as earlier removals and full batches need it too.
std::optional<Failure> Folder::commit() {
  if (auto failed = put_staged_in_place()) return failed;
  if (const SysResult synced = inside_->sync_directory(""); !synced.ok()) {
    return Failure{FileOperation::sync, synced.error, "syncing it"};
  }
  return std::nullopt;
}

}  // namespace eventfile
