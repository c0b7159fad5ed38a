// libical, loaded on the first iCalendar export or import rather than when the program
// starts: the library brings ICU and a shared C++ runtime with it, which would cost every
// start of the full screen several times what its whole start-up costs without them.
// Callers use libical's own types and calls, through the table: ical().icalcomponent_new(...).
#pragma once

#include <libical/ical.h>

#include <string>

// The libical functions the program calls; a new call there is a new line here.
#define KALENDRO_ICAL_FUNCTIONS(X)     \
  X(icalcomponent_add_property)        \
  X(icalcomponent_as_ical_string_r)    \
  X(icalcomponent_free)                \
  X(icalcomponent_get_first_component) \
  X(icalcomponent_get_first_property)  \
  X(icalcomponent_get_next_component)  \
  X(icalcomponent_get_next_property)   \
  X(icalcomponent_get_summary)         \
  X(icalcomponent_isa)                 \
  X(icalcomponent_new)                 \
  X(icalerror_set_errors_are_fatal)    \
  X(icalparameter_get_xname)           \
  X(icalparser_parse_string)           \
  X(icalproperty_get_dtstart)          \
  X(icalproperty_get_first_parameter)  \
  X(icalproperty_get_next_parameter)   \
  X(icalproperty_get_prodid)           \
  X(icalproperty_get_rrule)            \
  X(icalproperty_get_x_name)           \
  X(icalproperty_get_xlicerror)        \
  X(icalproperty_new_dtstamp)          \
  X(icalproperty_new_dtstart)          \
  X(icalproperty_new_prodid)           \
  X(icalproperty_new_rrule)            \
  X(icalproperty_new_summary)          \
  X(icalproperty_new_transp)           \
  X(icalproperty_new_uid)              \
  X(icalproperty_new_version)          \
  X(icalproperty_new_x)                \
  X(icalproperty_set_x_name)           \
  X(icalrecurrencetype_clear)          \
  X(icaltime_days_in_month)            \
  X(icaltime_from_timet_with_zone)     \
  X(icaltime_is_null_time)             \
  X(icaltime_null_date)                \
  X(icaltimezone_get_utc_timezone)

namespace interchange {

struct IcalLibrary {
#define KALENDRO_ICAL_POINTER(name) decltype(&::name) name = nullptr;
  KALENDRO_ICAL_FUNCTIONS(KALENDRO_ICAL_POINTER)
#undef KALENDRO_ICAL_POINTER
};

// The loaded library, or nullptr when it cannot be loaded (then ical_library_error() says
// why). Loaded once; later calls cost a check.
const IcalLibrary* ical_library();
std::string ical_library_error();

// For code that has checked ical_library() already.
inline const IcalLibrary& ical() { return *ical_library(); }

}  // namespace interchange
