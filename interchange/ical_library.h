// The iCalendar module, kalendro-ical.so, loaded on the first iCalendar export or import rather
// than when the program starts: it links libical, which brings ICU and a shared C++ runtime
// with it, and would cost every start of the full screen several times what its whole
// start-up costs without them. When it cannot be loaded only iCalendar fails, with the reason.
#pragma once

#include <stdexcept>
#include <string>

#include "interchange/ical_module.h"

namespace interchange {

// Why iCalendar cannot be used, as a message ends; empty once the module is loaded. Loaded
// once; later calls cost a check.
std::string ical_module_error();

// Why text that needs ICU (to compose its letters, to write another script in Latin letters)
// cannot be written, as a message ends; empty once the module is loaded.
std::string transliteration_module_error();

// The module's calls. Throws std::runtime_error with ical_module_error() when there are none.
const kalendro_ical_calls& ical_module();

}  // namespace interchange
