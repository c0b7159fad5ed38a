#include "commands/due_events.h"

#include <algorithm>
#include <array>
#include <vector>

#include "commands/due_window.h"
#include "commands/event_store.h"
#include "dates/calendar.h"

namespace commands {

namespace {

// The due events gathered are kept while they are few (a week's of a million events are);
// past that, they are read again, and a file out of order is put in order in batches of at
// most so many (some 6 MiB).
constexpr std::size_t kKeptAtMost = 32768;
constexpr std::int64_t kBatchAtMost = 65536;

void sort_due(std::vector<DueEvent>& due) {
  // A window that does not wrap the year end comes from a file in order already sorted,
  // and the sort's buffer would be as large again as the events.
  const auto nearer = [](const DueEvent& a, const DueEvent& b) {
    return a.next.days_until < b.next.days_until;
  };
  if (std::is_sorted(due.begin(), due.end(), nearer)) return;
  std::stable_sort(due.begin(), due.end(), nearer);
}

// The next date of an event due within `days`, or nothing.
struct DueOf {
  const dates::NextDates& next_dates;
  int days;
  std::optional<dates::NextDate> operator()(const eventfile::EventRecord& record) const {
    std::optional<dates::NextDate> next = next_dates.of(record);
    if (next && next->days_until > days) next.reset();
    return next;
  }
};

// What a first pass over the file learns.
struct FirstPass {
  std::vector<DueEvent> due;  // every due event, unless there are too many to keep
  bool many = false;
  // Each due event is this year's or next year's, and every date of this year comes before
  // every date of the next: when the events of each year come in file order of their dates,
  // nearest first is this year's in file order, then next year's.
  bool in_order = true;
  std::vector<std::int64_t> per_day;  // the due events on each day from the reference date
};

FirstPass first_pass(EventPasses& events, const DueOf& due_of, int year) {
  FirstPass pass;
  pass.per_day.resize(static_cast<std::size_t>(due_of.days) + 1);
  // Room for all at once: growing by doubling touches twice the memory.
  pass.due.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(events.records(), static_cast<std::int64_t>(kKeptAtMost))));
  std::array<int, 2> last_days = {-1, -1};  // of this year's and of next year's so far
  events.for_each_event([&](std::int64_t number, const eventfile::EventRecord& record) {
    const std::optional<dates::NextDate> next = due_of(record);
    if (!next) return;
    ++pass.per_day[static_cast<std::size_t>(next->days_until)];
    int& last = last_days[next->date.year == year ? 0 : 1];
    pass.in_order = pass.in_order && next->days_until >= last;
    last = next->days_until;
    if (pass.many) return;
    if (pass.due.size() == kKeptAtMost) {
      pass.many = true;
      pass.due = std::vector<DueEvent>();  // its room given back, as = {} would not
      return;
    }
    pass.due.push_back({*next, number, record});
  });
  return pass;
}

// The file in order: this year's due events, then next year's, a pass for each.
void each_in_rotation(EventPasses& events, const DueOf& due_of, int year, const EachDue& each) {
  for (const bool this_year : {true, false}) {
    events.for_each_event([&](std::int64_t number, const eventfile::EventRecord& record) {
      const std::optional<dates::NextDate> next = due_of(record);
      if (next && (next->date.year == year) == this_year) each({*next, number, record});
    });
  }
}

// Out of order: the days a batch at a time, each batch as many days as fit together (one
// day at least, however many it has), gathered in a pass of its own straight into their
// places: the count of each day gives where its events start.
void each_in_batches(EventPasses& events, const DueOf& due_of,
                     const std::vector<std::int64_t>& per_day, const EachDue& each) {
  std::vector<DueEvent> due;
  std::vector<std::size_t> place;  // where the next event of each day of the batch goes
  const int days = due_of.days;
  for (int first = 0; first <= days;) {
    int end = first;
    std::int64_t count = 0;
    place.clear();
    while (end <= days && (end == first || count + per_day[end] <= kBatchAtMost)) {
      place.push_back(static_cast<std::size_t>(count));
      count += per_day[end++];
    }
    if (count > 0) {
      if (due.capacity() < static_cast<std::size_t>(count)) {
        due = std::vector<DueEvent>();  // room made at once: doubling holds old and new
        due.reserve(static_cast<std::size_t>(count));
      }
      due.resize(static_cast<std::size_t>(count));
      events.for_each_event([&](std::int64_t number, const eventfile::EventRecord& record) {
        const std::optional<dates::NextDate> next = due_of(record);
        if (next && next->days_until >= first && next->days_until < end) {
          due[place[static_cast<std::size_t>(next->days_until - first)]++] = {*next, number,
                                                                              record};
        }
      });
      for (const DueEvent& d : due) each(d);
    }
    first = end;
  }
}

}  // namespace

void for_each_due(eventfile::Files& files, const base::Date& from, int days, const EachDue& each) {
  const dates::NextDates next_dates(from);
  const DueOf due_of{next_dates, days};
  EventPasses events(files);
  // A file of one block is read whole either way.
  if (events.records() > files.block_records()) {
    const auto window = due_key_ranges([&](int month, int day) {
      return due_of({static_cast<std::int16_t>(month), static_cast<std::int16_t>(day)}).has_value();
    });
    if (window) events.keep_only(*window);
  }
  FirstPass pass = first_pass(events, due_of, from.year);
  if (!pass.many) {
    events.close();
    sort_due(pass.due);
    for (const DueEvent& d : pass.due) each(d);
  } else if (pass.in_order) {
    each_in_rotation(events, due_of, from.year, each);
    events.close();
  } else {
    each_in_batches(events, due_of, pass.per_day, each);
    events.close();
  }
}

}  // namespace commands
