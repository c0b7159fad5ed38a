// Adding one event to the event file at its place in month/day order: the records from the
// place on move one place towards the end and the event takes the freed place. The new
// contents go to the file as one change (file_change.h), so a stop at any moment leaves
// the old file or the new one. Among events of the same date the one added last comes
// first; nothing is placed after the first month-0 record.
#pragma once

#include <cstdint>
#include <string_view>

#include "eventfile/record_file.h"

namespace eventfile {

// month is a whole number from 1 to 12 (the caller checks); day and year are as typed.
// A day or year out of the 16-bit range raises "Overflow" before anything is written.
// The result is the record number the event took.
std::int64_t insert_sorted(Files& files, float month, float day, float year,
                           std::string_view description);

}  // namespace eventfile
