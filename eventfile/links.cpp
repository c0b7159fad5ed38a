/*
 * Walks a path part by part, putting the text of each accepted symlink in place of the link, and
 * builds and recognises the names of scratch files. The walk keeps two pieces of state: the path
 * resolved so far and a queue of parts still to visit, which a link's target rejoins at the front.
 * Its result carries an error code, which the raising variant turns into an exception. The
 * path-splitting helpers serve both the walk and the scratch names.
 */
#include "eventfile/links.h"

#include <cerrno>
#include <deque>

#include "base/runtime_error.h"
#include "eventfile/file_errors.h"

namespace eventfile {

namespace {

constexpr int kMostLinks = 40;  // symlinks followed in one path before giving up, as the kernel

bool is_suffix_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_suffix(std::string_view text) {
  if (text.size() != kScratchSuffixLength) return false;
  for (const char c : text) {
    if (!is_suffix_char(c)) return false;
  }
  return true;
}

// The parts of a path, empty ones and "." left out; "/" in front marks an absolute one.
void push_parts(std::string_view path, std::deque<std::string>& parts) {
  std::deque<std::string> found;
  std::size_t at = 0;
  // Runs once more when `at` equals the size, so a trailing slash yields just an empty part, which
  // is dropped.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") found.emplace_back(part);
    at = slash + 1;
  }
  // In front of what is queued: a link's target must be walked before the parts that followed the
  // link.
  parts.insert(parts.begin(), found.begin(), found.end());
}

}  // namespace

std::string directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view base_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An empty directory adds no slash, so a bare name stays relative; "/" gets no second one.
std::string beside(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return std::string(directory).append(directory.back() == '/' ? "" : "/").append(name);
}

Resolved resolve_own_links(FileSystem& fs, std::string_view name) {
  Resolved resolved;
  std::string& done = resolved.path;  // the parts so far, none of them a link
  if (name.starts_with('/')) done = "/";
  std::deque<std::string> rest;
  push_parts(name, rest);
  int hops = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    const std::string candidate = beside(done, part);
    FileStatus link;
    std::string target;
    // The owner and the text come from one look: a link swapped in between is not followed.
    const SysResult looked =
        part == ".." ? SysResult::success() : fs.read_link(candidate, link, target);
    // Parts after a missing one cannot be looked up, so they are joined on unexamined, and `error`
    // stays 0.
    if (looked.error == ENOENT) {
      done = candidate;
      for (const std::string& missing : rest) done = beside(done, missing);
      resolved.missing = true;
      return resolved;
    }
    if (!looked.ok()) {
      resolved.error = looked.error;
      return resolved;
    }
    if (!link.symlink) {
      done = candidate;
      continue;
    }
    if (link.owner != fs.user_id() && link.owner != 0) {
      resolved.error = kForeignLink;
      return resolved;
    }
    // The 41st link gives ELOOP, which ends a cycle of links.
    if (++hops > kMostLinks || target.empty()) {
      resolved.error = target.empty() ? ENOENT : ELOOP;
      return resolved;
    }
    // A relative target continues from `done`, still the link's own folder: with "/a/b" leading to
    // "../x", the walk goes on to "/a/..", then "/a/../x".
    if (target.front() == '/') done = "/";
    push_parts(target, rest);
  }
  // An empty name, or one of "." parts alone, leaves nothing joined.
  if (done.empty()) done = ".";
  return resolved;
}

base::FileFailure refused_path(int error) {
  if (error < 0) return {FileOperation::status, error};
  return {FileOperation::status, error, error == ELOOP ? "following its link" : "looking at it"};
}

std::string follow_own_links(FileSystem& fs, std::string_view name) {
  const Resolved resolved = resolve_own_links(fs, name);
  // Refusals are negative, so they skip this branch and, like ELOOP and ENOENT, raise the general
  // error below.
  if (resolved.error > 0 && resolved.error != ELOOP && resolved.error != ENOENT) {
    raise_file_error(FileOperation::open, resolved.error, name);
  }
  if (resolved.error != 0) base::raise_error(base::error::kPathFileAccessError);
  return resolved.path;
}

std::string scratch_name(std::string_view path, std::string_view suffix) {
  return beside(directory_of(path),
                std::string(".").append(base_of(path)).append(kScratchMark).append(suffix));
}

bool is_scratch_name(std::string_view path, std::string_view name) {
  const std::string prefix = std::string(".").append(base_of(path)).append(kScratchMark);
  return name.starts_with(prefix) && is_suffix(name.substr(prefix.size()));
}

bool is_any_scratch_name(std::string_view name) {
  // The length check keeps the unsigned subtraction below from wrapping.
  if (name.size() < 1 + kScratchMark.size() + kScratchSuffixLength || !name.starts_with('.')) {
    return false;
  }
  const std::size_t mark = name.size() - kScratchSuffixLength - kScratchMark.size();
  // A mark at index 1 would leave no base name after the dot; ".a.kalendro-Ab12Cd" has 18
  // characters and its mark at 2.
  return mark > 1 && name.substr(mark, kScratchMark.size()) == kScratchMark &&
         is_suffix(name.substr(mark + kScratchMark.size()));
}

}  // namespace eventfile
