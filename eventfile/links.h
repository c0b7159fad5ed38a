// Where a name leads, and the scratch files that stand beside the files Kalendro replaces.
// Only symlinks owned by the user or by root are followed, in every part of a path, as the
// kernel's protected-symlinks rule follows links in a shared directory: another user's link
// could lead a change, or the creation of a missing file or folder, into anything the user
// may write. Such a link is refused before anything is created.
#pragma once

#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "eventfile/file_system.h"

namespace eventfile {

// Not errnos: the reasons a path or a folder is refused that the system has no number for.
inline constexpr int kForeignLink = -1;        // a symlink of another user on the way
inline constexpr int kForeignFolder = -2;      // a folder of another user
inline constexpr int kFolderOthersWrite = -3;  // a folder that others may write in
inline constexpr int kNotPlainFile = -4;       // a FIFO, a device, a directory

struct Resolved {
  std::string path;      // with every link followed; the missing part as it was given
  int error = 0;         // an errno or a refusal above; 0 when the path could be followed
  bool missing = false;  // some part of the path does not exist (yet)
};

// Follows every part of `name` that is a symlink of the user's or root's and refuses any
// other. A missing part ends the walk: the rest is returned as it is, to be created.
Resolved resolve_own_links(FileSystem& fs, std::string_view name);
// Why a path that resolve_own_links would not follow (`error` its error) is refused: what
// was being done is said only for the system's refusals, the ones above speak for themselves.
base::FileFailure refused_path(int error);
// As resolve_own_links, a refusal raised as "Path/File access error" (an errno as its file
// error); the path is returned.
std::string follow_own_links(FileSystem& fs, std::string_view name);

// The folder part of a path, "" for a bare name, the last part, and a name in a folder.
std::string directory_of(std::string_view path);
std::string_view base_of(std::string_view path);
std::string beside(std::string_view directory, std::string_view name);

// Scratch files are hidden names that say whose they are: ".BASE.kalendro-XXXXXX" in the
// folder of the file they replace, the Xs six letters or digits. A user's ".BASE.backup" or
// another program's ".BASE.XXXXXX" never has that form.
inline constexpr std::string_view kScratchMark = ".kalendro-";
inline constexpr std::size_t kScratchSuffixLength = 6;
std::string scratch_name(std::string_view path, std::string_view suffix);
// Whether `name` (a bare name in path's folder) has the form of one of path's scratch files.
bool is_scratch_name(std::string_view path, std::string_view name);
// Whether `name` has the form of a scratch file of any file of that folder.
bool is_any_scratch_name(std::string_view name);

}  // namespace eventfile
