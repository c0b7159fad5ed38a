// export --format vdir: the folder holds one file per event of the calendar, named by its UID.
// A second export rewrites only the files whose event changed (a file that differs only in
// its DTSTAMP keeps its bytes and time, so a syncer sees nothing to send), adds the new ones
// and removes the files of events that are gone, all of them files Kalendro can prove it
// wrote (interchange/vdir.h). Everything else in the folder is left as it is and named in a
// warning; a file of someone else's under the name an event needs is a failure, as that
// event cannot be written. The new files are all in place before the old ones go.
#pragma once

#include <string>
#include <vector>

namespace commands {

struct VdirOutcome {
  std::vector<std::string> messages;  // for "kalendro: " to go in front of
  bool ok = true;
};

// `calendar` is one VCALENDAR as export_ics writes it.
VdirOutcome write_vdir(const std::string& folder, const std::string& calendar);

}  // namespace commands
