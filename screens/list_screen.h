// The event list screen: every event of the event file in file order, 19 to a page, with a
// pause after each full page that has more to come and a final pause. Writes no record; a
// missing event file is created empty. File failures end the program as run-time errors.
#pragma once

#include "console/console.h"
#include "eventfile/record_file.h"

namespace screens {

void list_events(console::Console& con, eventfile::Files& files);

}  // namespace screens
