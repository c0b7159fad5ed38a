// The merge of the files that the streamed merge leaves alone (no plain sorted list: a part
// record, an empty record 2 before events, events after a month-0 record, an order edited by
// another program), made in memory, one input after another. They are rare and small.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "eventfile/order.h"
#include "interchange/merge.h"

namespace interchange {

// As merge_events, holding the whole file.
std::vector<InputCounts> merge_in_memory(OldFile& old, std::span<const NewEvents> inputs,
                                         MergeSink& sink, const EachAdded& each_added);

}  // namespace interchange
