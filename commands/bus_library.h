// The desktop notification module (bus/bus_module.h), loaded with one dlopen when `notify`
// first needs it: it brings libsystemd, which nothing else in the program may load. It is
// looked for beside the binary (a build tree), then in the installed library folder.
// Callers use the module's own calls through the table: bus_library()->notify(...).
#pragma once

#include <string>

#include "bus/bus_module.h"

namespace commands {

struct BusLibrary {
  decltype(&::kalendro_bus_open) open = nullptr;
  decltype(&::kalendro_bus_has_capability) has_capability = nullptr;
  decltype(&::kalendro_bus_notify) notify = nullptr;
  decltype(&::kalendro_bus_close) close = nullptr;
};

// The loaded module, or nullptr when it cannot be loaded (then `error` says why).
const BusLibrary* bus_library(std::string& error);

}  // namespace commands
