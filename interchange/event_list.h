// The events an import keeps, in input order. A deque: a million of them grow in place, never
// copied to a larger block and so never held twice while they are read.
#pragma once

#include <deque>

#include "eventfile/event_record.h"

namespace interchange {

using EventList = std::deque<eventfile::EventRecord>;

}  // namespace interchange
