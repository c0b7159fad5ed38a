// UTF-8 text into the event file's code page 437 keeping what it says: each run of characters
// the set lacks is first written in Latin letters by the module's ICU (李雷 as "Li Lei", Алексей
// as "Aleksej"), and only what that leaves without a likeness becomes "?". Characters the set
// holds, é or ü among them, stay as they are. Text that needs no transliteration never loads
// the module.
#pragma once

#include <string>
#include <string_view>

#include "base/cp437_text.h"

namespace interchange {

// `utf8` must be valid UTF-8. `changed` is set when anything was transliterated or
// approximated. When the module cannot be loaded, the text falls to base::to_cp437 alone.
base::Cp437Text transliterated_cp437(std::string_view utf8);

}  // namespace interchange
