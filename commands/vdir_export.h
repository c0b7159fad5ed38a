// export --format vdir: the folder holds one file per event of the calendar, named by its UID.
// A second export rewrites only the files whose event changed (a file that differs only in
// its DTSTAMP keeps its bytes and time, so a syncer sees nothing to send), adds the new ones
// and removes the files of events that are gone, all of them files Kalendro can prove it
// wrote (interchange/vdir.h). Everything else in the folder is left as it is and named in a
// warning; a file of someone else's under the name an event needs is named too, and that
// event is not written, while everything else is. The new files are all in place before the
// old ones go.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/file_system.h"

namespace commands {

struct VdirOutcome {
  // The folders made and the files left alone, for "kalendro: " to go in front of.
  std::vector<std::string> notes;
  // What stopped the export, named by its path; the notes come before it.
  std::optional<base::FileFailure> failure;
};

// The events of the calendar, as the iCalendar export gives them one at a time, gone through
// twice in the same order: first their UIDs alone, then their texts. Each file holds
// `head`, its one event and `tail`.
struct VdirEvents {
  using EachUid = std::function<void(std::string_view uid)>;
  using EachEvent = std::function<void(std::string_view uid, std::string_view text)>;
  std::string head;
  std::string tail;
  std::function<void(const EachUid&)> each_uid;
  std::function<void(const EachEvent&)> each_event;
};

// Holds the folder's names and what it learns of them, never the calendar's text. `folder` is
// a name of `fs`, made (with its parents) when missing, which the messages say.
VdirOutcome write_vdir(eventfile::FileSystem& fs, const std::string& folder,
                       const VdirEvents& events);

}  // namespace commands
