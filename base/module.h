// Kalendro's own shared modules (the iCalendar reader and writer, which alone link libraries
// too costly to load at every start), found beside the program or, installed, in
// ../lib/kalendro/modules/ from it, and loaded with one dlopen each. A module that is missing, is
// no library, or lacks its entry point gives the reason, never a crash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

struct LoadedModule {
  void* entry = nullptr;  // the entry symbol; nullptr when `error` says why not
  std::string error;
};

// The folders searched, nearest first: the program's own, then ../lib/kalendro/modules/.
std::vector<std::string> module_folders();

// The first of `folders` that holds `file_name` decides: its module is loaded (for good; it
// is never closed) and `entry` looked up. A file there that cannot be loaded is the error,
// not a reason to look further.
LoadedModule load_module(const std::vector<std::string>& folders, std::string_view file_name,
                         const char* entry);

}  // namespace base
