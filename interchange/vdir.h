// A calendar folder (a vdir): one whole VCALENDAR per event in a file named by its UID, as
// calendar syncers carry them to and from a server. This is the text side: the items an
// export is cut into, and how a file is told to be Kalendro's own. A file is Kalendro's only
// when its name is an export UID (16 hex digits, "-", an occurrence, "@kalendro") plus
// ".ics", and its content is a VCALENDAR with Kalendro's PRODID and that same UID; anything
// else in the folder belongs to someone else and is never replaced or removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace interchange {

struct CalendarItem {
  std::string uid;
  std::string file_name;  // uid + ".ics"
  std::string text;       // a whole VCALENDAR holding this one event
};

// The events of one VCALENDAR as export_ics writes it, each in a calendar of its own with
// the same calendar lines around it, in the order they stand. An event without a UID is
// dropped (export_ics always writes one).
std::vector<CalendarItem> split_calendar(std::string_view calendar);

// Whether `file_name` has the form of an item's file name; says nothing about the content.
bool is_item_file_name(std::string_view file_name);

// Whether a file of that name and content is one that a vdir export wrote.
bool is_own_item(std::string_view file_name, std::string_view content);

// Whether two items say the same apart from their DTSTAMP, the moment of writing: a file
// that differs from the new text only there is left as it is, so that an export with no
// change touches no file.
bool same_item(std::string_view a, std::string_view b);

}  // namespace interchange
