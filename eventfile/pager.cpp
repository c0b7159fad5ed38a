#include "eventfile/pager.h"

#include <algorithm>

namespace eventfile {

Pause Pager::pause(Pause kind) {
  shown_ = 0;
  return kind;
}

Pause Pager::after_event(std::int16_t next_month) {
  ++shown_;
  if (shown_ == per_page_ && next_month != 0) return pause(Pause::new_page);
  if (pauses_at_list_end_ && shown_ == per_page_) return pause(Pause::list_end);
  return next_month == 0 ? after_month_0() : Pause::none;
}

Pause Pager::after_month_0() {
  if (pauses_at_list_end_ && shown_ >= 1 && shown_ < per_page_) return pause(Pause::list_end);
  return Pause::none;
}

bool delete_screen_compacts(std::int64_t target, std::int64_t last,
                            const std::function<std::int16_t(std::int64_t)>& month) {
  Pager pager = Pager::delete_screen();
  std::int16_t read_last = 0;  // the month of the last record the screen read
  for (std::int64_t n = 2; n <= std::min(last, kLastVisitedRecord); ++n) {
    read_last = month(n);
    Pause pause = Pause::none;
    if (read_last != 0) {
      read_last = month(n + 1);
      pause = pager.after_event(read_last);
    } else {
      pause = pager.after_month_0();
    }
    if (pause != Pause::none && n >= target) return pause == Pause::list_end;
  }
  return read_last == 0;
}

}  // namespace eventfile
