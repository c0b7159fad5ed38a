/*
 * Resolves a name through its symlinks to the file it stands for, and builds or recognises the
 * scratch names beside a file. Each hop of follow_own_links reads one link, checks its owner and
 * joins a relative target to that link's own folder. scratch_name and is_scratch_name share one
 * prefix, so a scratch name with a six-character alphanumeric suffix is recognised again.
 */
#include "eventfile/links.h"

#include <cerrno>

#include "base/runtime_error.h"
#include "eventfile/file_errors.h"

namespace eventfile {

namespace {

constexpr int kMostLinks = 8;  // symlinks followed in a row before giving up

std::string_view base_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string scratch_prefix(std::string_view path) {
  return std::string(".").append(base_of(path)).append(".");
}

bool is_suffix_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // The root stays "/", because an empty result would mean the seam's own directory.
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string beside(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return std::string(directory).append(directory.back() == '/' ? "" : "/").append(name);
}

std::string follow_own_links(FileSystem& fs, std::string_view name) {
  std::string path(name);
  // Nine looks allow eight links: the ninth must find a missing name or no symlink, so a loop of
  // links ends in the error below.
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    FileStatus link;
    std::string target;
    // The owner and the text come from one look: a link swapped in between is not followed.
    const SysResult looked = fs.read_link(path, link, target);
    if (looked.error == ENOENT) return path;
    if (!looked.ok()) raise_file_error(FileOperation::open, looked.error, path);
    if (!link.symlink) return path;
    if (link.owner != fs.user_id() && link.owner != 0) {
      base::raise_error(base::error::kPathFileAccessError);
    }
    if (target.empty()) base::raise_error(base::error::kPathFileAccessError);
    // A link "data/a" holding "../b" gives "data/../b"; the dots are left for the system to
    // resolve.
    path = target.front() == '/' ? target : beside(directory_of(path), target);
  }
  base::raise_error(base::error::kPathFileAccessError);
}

std::string scratch_name(std::string_view path, std::string_view suffix) {
  return beside(directory_of(path), scratch_prefix(path).append(suffix));
}

bool is_scratch_name(std::string_view path, std::string_view name) {
  const std::string prefix = scratch_prefix(path);
  // The exact length matters: for "d/EV", ".EV.a1B2c3" passes but ".EV.a1B2c34" does not.
  if (name.size() != prefix.size() + kScratchSuffixLength || !name.starts_with(prefix)) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (!is_suffix_char(c)) return false;
  }
  return true;
}

}  // namespace eventfile
