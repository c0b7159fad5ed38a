/*
 * Loads the desktop notification module and hands out its functions as a table. The first call of
 * bus_library runs load, which finds the library, compares its version and looks up each function;
 * the outcome stays in one static object, so later calls give the same answer without a second
 * attempt. A caller must test the pointer before using the table.
 */
#include "commands/bus_library.h"

#include <mutex>

#include "base/module.h"

#ifndef KALENDRO_MODULE_DIR_FROM_BIN
#error "KALENDRO_MODULE_DIR_FROM_BIN must be defined by the build (lib folder from bin)"
#endif

namespace commands {

namespace {

constexpr const char* kModuleName = "kalendro-bus.so";

struct Loaded {
  BusLibrary functions;
  std::string error;  // empty when every call was found
};

template <typename Function>
void find(const base::LoadedModule& module, const char* name, Function& function,
          std::string& error) {
  // `error` keeps the first missing name: with two functions absent, the second lookup leaves the
  // text alone.
  function = reinterpret_cast<Function>(base::module_symbol(module, name));
  if (function == nullptr && error.empty()) error = std::string(name) + " is missing";
}

void load(Loaded& lib) {
  // Beside the binary in a build tree, else where it is installed.
  std::vector<std::string> folders;
  if (const std::string folder = base::program_folder(); !folder.empty()) {
    folders = {folder, folder + KALENDRO_MODULE_DIR_FROM_BIN};
  }
  const base::LoadedModule module = base::load_module(folders, kModuleName, nullptr);
  if (module.handle == nullptr) {
    lib.error = module.found ? module.error
                             : std::string(kModuleName) + " is not installed beside the program";
    return;
  }
  decltype(&::kalendro_bus_module_version) version = nullptr;
  find(module, "kalendro_bus_module_version", version, lib.error);
  // With an error already set, `version` is null and must not be called.
  if (lib.error.empty() && version() != KALENDRO_BUS_MODULE_VERSION) {
    lib.error = std::string(kModuleName) + " belongs to another version of the program";
  }
  find(module, "kalendro_bus_open", lib.functions.open, lib.error);
  find(module, "kalendro_bus_has_capability", lib.functions.has_capability, lib.error);
  find(module, "kalendro_bus_notify", lib.functions.notify, lib.error);
  find(module, "kalendro_bus_close", lib.functions.close, lib.error);
}

}  // namespace

const BusLibrary* bus_library(std::string& error) {
  static Loaded lib;
  static std::once_flag once;
  // Threads that arrive during the first load wait for its end, so none sees a half-filled table.
  std::call_once(once, [] { load(lib); });
  error = lib.error.empty() ? "" : "desktop notifications need " + lib.error;
  return lib.error.empty() ? &lib.functions : nullptr;
}

}  // namespace commands
