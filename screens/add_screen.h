// The add-event screen: an entry form for month, day, year and description, a confirmation
// form, then the event goes to its place in the event file only when the answer is exactly
// "Y" or "y" and the month is a whole number from 1 to 12. Day and year are not checked
// here; a value that does not fit a 16-bit field ends the program with "Overflow".
#pragma once

#include "console/console.h"
#include "eventfile/record_file.h"

namespace screens {

void add_event(console::Console& con, eventfile::Files& files);

}  // namespace screens
