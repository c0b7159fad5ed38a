// UTF-8 text into the event file's code page 437 keeping what it says. The text is composed
// first (NFC: u and U+0308 are the ü the set holds); each run of characters the set lacks is
// then written in Latin letters by the module's ICU (李雷 as "Li Lei", Алексей as "Aleksej",
// Łukasz as "Lukasz"), and only what that leaves without a likeness becomes "?". Characters
// the set holds stay as they are, and those of Latin-1 it lacks (ø) come from base's table:
// text of Western European names never loads the module. Text that needs the module when it
// cannot be loaded is not written at all: it would be a "?" for every letter, and a later
// import with the module would add the Latin spelling beside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437_text.h"

namespace interchange {

// `changed`: something was transliterated or approximated; `refused` stays unset.
struct Transliterated : base::Cp437Text {
  std::string error;  // why the text cannot be written (the module it needs); bytes empty
};

// `utf8` must be valid UTF-8. Once more than `keep` bytes are written the rest of the text
// is only looked at for `changed`: a long description costs its head, and `bytes` ends up
// longer than `keep` exactly when the whole would.
Transliterated transliterated_cp437(std::string_view utf8,
                                    std::size_t keep = std::string_view::npos);

// `utf8` composed (NFC), or nothing with `error` set when that needs the module and it cannot
// be loaded. Text that holds no character past U+02FF outside code page 437 is composed
// already and comes back as it is without the module.
std::optional<std::string> composed_utf8(std::string_view utf8, std::string& error);

}  // namespace interchange
