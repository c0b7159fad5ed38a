/*
 * Counts the events shown on a page to decide where a screen pauses, and replays the delete
 * screen's pauses to tell whether it ends on month 0. DeleteScreenEnd feeds its Pager every record
 * in order, since each answer depends on the count so far.
 */
#include "eventfile/pager.h"

#include <algorithm>

namespace eventfile {

Pause Pager::pause(Pause kind) {
  // A month-0 record right after a list_end pause finds no event on the page, so it cannot pause
  // again.
  shown_ = 0;
  return kind;
}

Pause Pager::after_event(std::int16_t next_month) {
  ++shown_;
  if (shown_ == per_page_ && next_month != 0) return pause(Pause::new_page);
  // after_month_0 excludes a full page, so a full one before month 0 pauses here.
  if (pauses_at_list_end_ && shown_ == per_page_) return pause(Pause::list_end);
  return next_month == 0 ? after_month_0() : Pause::none;
}

Pause Pager::after_month_0() {
  if (pauses_at_list_end_ && shown_ >= 1 && shown_ < per_page_) return pause(Pause::list_end);
  return Pause::none;
}

std::optional<bool> DeleteScreenEnd::next(std::int16_t month, std::int16_t next_month) {
  const std::int64_t n = ++record_;
  if (n > std::min(last_, kLastVisitedRecord)) return std::nullopt;
  // The last record the screen reads: the look-ahead after an event.
  const std::int16_t read_last = month != 0 ? next_month : month;
  const Pause pause = month != 0 ? pager_.after_event(next_month) : pager_.after_month_0();
  // Earlier pauses still reset the page: with events throughout and target 20, record 16 is passed
  // over and record 31 answers false.
  if (pause != Pause::none && n >= target_) return pause == Pause::list_end;
  if (n == std::min(last_, kLastVisitedRecord)) return read_last == 0;
  return std::nullopt;
}

bool delete_screen_compacts(std::int64_t target, std::int64_t last,
                            const std::function<std::int16_t(std::int64_t)>& month) {
  DeleteScreenEnd end(target, last);
  for (std::int64_t n = 2; n <= std::min(last, kLastVisitedRecord); ++n) {
    if (const std::optional<bool> compacts = end.next(month(n), month(n + 1))) return *compacts;
  }
  return true;  // no record to visit: the screen's buffer stays all zeros
}

}  // namespace eventfile
