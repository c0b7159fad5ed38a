/*
 * Finds the running program's file and folder through /proc, derives the module folders from them,
 * and loads a module from the first folder that has it. Failures come back as empty strings or as
 * text in LoadedModule, not as exceptions of its own.
 */
#include "base/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace base {

std::string program_file() {
  char path[PATH_MAX];
  // readlinkat and fstatat rather than readlink and access: the program binds every symbol
  // it names at start-up, and it names these already.
  const ssize_t length = ::readlinkat(AT_FDCWD, "/proc/self/exe", path, sizeof path - 1);
  // readlinkat writes no terminating zero, so the string is built from the returned length.
  if (length <= 0) return "";
  return {path, static_cast<std::size_t>(length)};
}

std::string program_folder() {
  std::string folder = program_file();
  // Keeps the last slash, so "/opt/bin/app" gives "/opt/bin/" and a file name can be appended
  // directly.
  if (!folder.empty()) folder.erase(folder.rfind('/') + 1);
  return folder;
}

std::vector<std::string> module_folders() {
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  return {folder, folder + "../lib/kalendro/modules/"};
}

LoadedModule load_module(const std::vector<std::string>& folders, std::string_view file_name,
                         const char* entry) {
  LoadedModule loaded;
  for (std::string folder : folders) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string path = folder + std::string(file_name);
    struct stat status;
    if (::fstatat(AT_FDCWD, path.c_str(), &status, 0) != 0) continue;
    loaded.found = true;
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call.
    loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
      // Read once and kept, since dlerror clears its message when called.
      const char* why = ::dlerror();
      loaded.error = why != nullptr ? why : path + ": cannot be loaded";
      return loaded;
    }
    if (entry == nullptr) return loaded;
    loaded.entry = ::dlsym(loaded.handle, entry);
    if (loaded.entry == nullptr) loaded.error = path + ": " + entry + " is missing";
    return loaded;
  }
  std::string where;
  for (const std::string& folder : folders) where.append(where.empty() ? "" : ", ").append(folder);
  loaded.error = std::string(file_name) + " is in none of " + (where.empty() ? "no folder" : where);
  return loaded;
}

void* module_symbol(const LoadedModule& module, const char* name) {
  // With glibc a null handle means the default search, which could return a symbol from some other
  // library.
  return module.handle == nullptr ? nullptr : ::dlsym(module.handle, name);
}

}  // namespace base
