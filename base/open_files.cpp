/*
 * Keeps pointers to open files in the order they were added, without owning them.
 */
#include "base/open_files.h"

#include <algorithm>

namespace base {

void OpenFiles::add(OpenFile* file) { files_.push_back(file); }

void OpenFiles::remove(OpenFile* file) {
  files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
}

bool OpenFiles::holds(std::string_view file_name) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const OpenFile* f) { return f->file_name() == file_name; });
}

void OpenFiles::close_all() noexcept {
  while (!files_.empty()) {
    OpenFile* last = files_.back();
    // Taken off the list before it is closed, so a remove call made during the close finds nothing
    // and the loop still ends.
    files_.pop_back();
    last->close_at_ending();
  }
}

}  // namespace base
