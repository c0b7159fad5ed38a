// Kalendro's own shared modules (the iCalendar reader and writer, and the desktop
// notifications, which alone link libraries too costly to load at every start), found in the
// folders their caller names, and loaded with one dlopen each. A module that is missing, is
// no library, or lacks its entry point gives the reason, never a crash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

struct LoadedModule {
  void* entry = nullptr;   // the entry symbol; nullptr when `error` says why not
  void* handle = nullptr;  // the loaded module, for module_symbol
  bool found = false;      // a file of the name was in one of the folders
  std::string error;
};

// The running program's file by its absolute path, whatever PATH holds, so that what is
// written for systemd, cron and the notification server names this very program; empty
// when the system does not say.
std::string program_file();
// The program's own folder, with a '/' after it; empty when the system does not say.
std::string program_folder();
// The folders searched, nearest first: the program's own, then ../lib/kalendro/modules/.
std::vector<std::string> module_folders();

// The first of `folders` that holds `file_name` decides: its module is loaded (for good; it
// is never closed) and `entry` looked up. A file there that cannot be loaded is the error,
// not a reason to look further. A null `entry`: the module is only loaded.
LoadedModule load_module(const std::vector<std::string>& folders, std::string_view file_name,
                         const char* entry);
// The module's symbol `name`, or nullptr when it has none (or is not loaded).
void* module_symbol(const LoadedModule& module, const char* name);

}  // namespace base
