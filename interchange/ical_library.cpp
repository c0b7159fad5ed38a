/*
 * Loads the iCalendar module on first use and hands out its table of calls, or the reason there is
 * none. The error texts and the accessor read one shared result, so they agree with each other.
 */
#include "interchange/ical_library.h"

#include <mutex>

#include "base/module.h"

namespace interchange {

namespace {

struct Loaded {
  const kalendro_ical_calls* calls = nullptr;
  std::string error;
};

const Loaded& loaded() {
  static Loaded lib;
  static std::once_flag once;
  // A recorded failure stays as a success does: later calls return the same error without trying
  // to load again.
  std::call_once(once, [] {
    const base::LoadedModule module =
        base::load_module(base::module_folders(), KALENDRO_ICAL_FILE, KALENDRO_ICAL_ENTRY);
    if (module.entry == nullptr) {
      lib.error = module.error;
      return;
    }
    const kalendro_ical_calls* calls = reinterpret_cast<kalendro_ical_entry>(module.entry)();
    // Checked before `calls` is set, so callers never use a table laid out for another version.
    if (calls == nullptr || calls->version != KALENDRO_ICAL_VERSION) {
      lib.error = std::string(KALENDRO_ICAL_FILE) + " is of another version of Kalendro";
      return;
    }
    lib.calls = calls;
  });
  return lib;
}

}  // namespace

std::string ical_module_error() {
  const Loaded& lib = loaded();
  if (lib.calls != nullptr) return "";
  return "iCalendar needs " + std::string(KALENDRO_ICAL_FILE) + " and libical: " + lib.error;
}

std::string transliteration_module_error() {
  const Loaded& lib = loaded();
  if (lib.calls != nullptr) return "";
  return "its letters need " + std::string(KALENDRO_ICAL_FILE) + " and ICU: " + lib.error;
}

const kalendro_ical_calls& ical_module() {
  const Loaded& lib = loaded();
  // Asking for the message loads nothing again; it reads the stored result.
  if (lib.calls == nullptr) throw std::runtime_error(ical_module_error());
  return *lib.calls;
}

}  // namespace interchange
