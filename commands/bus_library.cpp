#include "commands/bus_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

#include "commands/program_path.h"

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
void find(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (function == nullptr && error.empty()) error = std::string(name) + " is missing";
}

void load(Loaded& lib) {
  const std::string folder = program_folder();
  std::string why;
  void* handle = nullptr;
  for (const std::string& place : {folder, folder + "/" KALENDRO_MODULE_DIR_FROM_BIN}) {
    const std::string path = place + "/" + kModuleName;
    if (::access(path.c_str(), F_OK) != 0) continue;
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    const char* text = ::dlerror();
    why = text != nullptr ? text : path + " cannot be loaded";
  }
  if (handle == nullptr) {
    lib.error =
        why.empty() ? std::string(kModuleName) + " is not installed beside the program" : why;
    return;
  }
  decltype(&::kalendro_bus_module_version) version = nullptr;
  find(handle, "kalendro_bus_module_version", version, lib.error);
  if (lib.error.empty() && version() != KALENDRO_BUS_MODULE_VERSION) {
    lib.error = std::string(kModuleName) + " belongs to another version of the program";
  }
  find(handle, "kalendro_bus_open", lib.functions.open, lib.error);
  find(handle, "kalendro_bus_has_capability", lib.functions.has_capability, lib.error);
  find(handle, "kalendro_bus_notify", lib.functions.notify, lib.error);
  find(handle, "kalendro_bus_close", lib.functions.close, lib.error);
}

}  // namespace

const BusLibrary* bus_library(std::string& error) {
  static Loaded lib;
  static std::once_flag once;
  std::call_once(once, [] { load(lib); });
  error = lib.error.empty() ? "" : "desktop notifications need " + lib.error;
  return lib.error.empty() ? &lib.functions : nullptr;
}

}  // namespace commands
