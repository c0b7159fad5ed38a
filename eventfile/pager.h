// The pages of the list and delete screens, as a rule apart from any drawing, so that the
// delete screen and the `delete` command pause (and so compact) alike. Both screens visit
// records 2, 3, ... and pass over month-0 records; after showing an event they look at the
// month of the record after it. The list pauses after 19 events when more follow, and once
// it has passed 19 without a pause, never again; the delete screen pauses after 15 events,
// and also after an event that a month-0 record follows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace eventfile {

// The last record the screens visit: they count records in single precision, which steps
// by 1 exactly only up to 2^24; one short keeps the look-ahead exact too.
inline constexpr std::int64_t kLastVisitedRecord = 16777215;

enum class Pause {
  none,
  // A full page, and the next record holds an event: a new page follows the pause.
  new_page,
  // The next record has month 0.
  list_end,
};

class Pager {
 public:
  static Pager list_screen() { return Pager(19, false); }
  static Pager delete_screen() { return Pager(15, true); }

  // After an event was shown; `next_month` is the month of the record after it.
  Pause after_event(std::int16_t next_month);
  // After a month-0 record, which shows nothing.
  Pause after_month_0();

 private:
  Pager(int per_page, bool pauses_at_list_end)
      : per_page_(per_page), pauses_at_list_end_(pauses_at_list_end) {}
  Pause pause(Pause kind);

  int per_page_;
  bool pauses_at_list_end_;
  int shown_ = 0;  // events on the page so far
};

// Whether the delete screen ends on a month-0 record (and so compacts the file) when the
// number of record `target` is typed at the first pause that has shown it, told record by
// record: records 2, 3, ... up to `last`, the last whole record, each with the month of the
// record after it (0 past the end). Without such a pause the screen's listing runs out, and
// it compacts when the last record it read has month 0.
class DeleteScreenEnd {
 public:
  DeleteScreenEnd(std::int64_t target, std::int64_t last) : target_(target), last_(last) {}
  // Record n (the one after the last told) and the month after it; the answer once known.
  std::optional<bool> next(std::int16_t month, std::int16_t next_month);

 private:
  std::int64_t target_;
  std::int64_t last_;
  std::int64_t record_ = 1;
  Pager pager_ = Pager::delete_screen();
};

// The same over a whole file: `month(n)` is the month of record n, 0 past the end.
bool delete_screen_compacts(std::int64_t target, std::int64_t last,
                            const std::function<std::int16_t(std::int64_t)>& month);

}  // namespace eventfile
