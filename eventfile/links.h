// Where a name of the event file leads, and the scratch files that stand beside it.
// Only symlinks owned by the user or by root are followed, as the kernel's protected-symlinks
// rule follows links in a shared directory: another user's link could lead a change, or the
// creation of a missing file, into any file the user may write. Such a link is refused with
// "Path/File access error" before anything is created.
#pragma once

#include <string>
#include <string_view>

#include "eventfile/file_system.h"

namespace eventfile {

// The name of the file that `name` stands for: `name` itself when it is no symlink or does
// not exist, else where its links lead (a missing target is returned as it is, to be created).
std::string follow_own_links(FileSystem& fs, std::string_view name);

// The folder part of a path, "" for a bare name, and a name in such a folder.
std::string directory_of(std::string_view path);
std::string beside(std::string_view directory, std::string_view name);

// Scratch files are hidden names that say whose they are: ".BASE.XXXXXX" in the folder of
// the file they replace, the Xs six letters or digits.
inline constexpr std::size_t kScratchSuffixLength = 6;
std::string scratch_name(std::string_view path, std::string_view suffix);
// Whether `name` (a bare name in path's folder) has the form of one of path's scratch files.
bool is_scratch_name(std::string_view path, std::string_view name);

}  // namespace eventfile
