// An event's fields as the command line shows and takes them: descriptions between the event
// file's character set (code page 437) and UTF-8, and the date as the list screen writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/line_writer.h"
#include "eventfile/event_record.h"

namespace commands {

// The description's code page 437 bytes without its trailing blanks (and zero bytes).
std::string_view trimmed_description(const eventfile::EventRecord& record);
// The same in UTF-8.
std::string description_utf8(const eventfile::EventRecord& record);
// The UTF-8 form of code page 437 `bytes`; every byte has a glyph.
void put_cp437_as_utf8(LineWriter& line, std::string_view bytes);
// put_cp437_as_utf8 of trimmed_description(record).
void put_description(LineWriter& line, const eventfile::EventRecord& record);

// UTF-8 `text` as code page 437 bytes, composed first (NFC). On failure, nullopt and `error`
// names the first character that the character set lacks, or says that the text is not UTF-8.
std::optional<std::string> utf8_to_cp437(std::string_view text, std::string& error);

// The date as the list screen writes it, without its outer blanks: "January 5  1990",
// "March 7" (no year), "January-1" (a negative day, as the screen prints it).
void put_list_date(LineWriter& line, const eventfile::EventRecord& record);

}  // namespace commands
