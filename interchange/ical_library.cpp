#include "interchange/ical_library.h"

#include <dlfcn.h>

#include <mutex>

namespace interchange {

namespace {

constexpr const char* kLibraryName = "libical.so.3";

struct Loaded {
  IcalLibrary functions;
  std::string error;  // empty when every function was found
};

const Loaded& loaded() {
  static Loaded lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      lib.error = why != nullptr ? why : "it cannot be loaded";
      return;
    }
#define KALENDRO_ICAL_FIND(name)                                                    \
  lib.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  if (lib.functions.name == nullptr && lib.error.empty()) lib.error = #name " is missing";
    KALENDRO_ICAL_FUNCTIONS(KALENDRO_ICAL_FIND)
#undef KALENDRO_ICAL_FIND
  });
  return lib;
}

}  // namespace

const IcalLibrary* ical_library() {
  const Loaded& lib = loaded();
  return lib.error.empty() ? &lib.functions : nullptr;
}

std::string ical_library_error() {
  const Loaded& lib = loaded();
  if (lib.error.empty()) return "";
  return "iCalendar needs " + std::string(kLibraryName) + " (Debian's libical3): " + lib.error;
}

}  // namespace interchange
