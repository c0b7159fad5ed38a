#include "interchange/merge.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <queue>
#include <stdexcept>

#include "interchange/merge_in_memory.h"

namespace interchange {

using eventfile::date_key;
using eventfile::EventRecord;
using eventfile::kRecordSize;
using Record = std::array<std::uint8_t, kRecordSize>;

namespace {

constexpr std::size_t kSize = kRecordSize;
constexpr std::int64_t kSize64 = kRecordSize;
constexpr std::size_t kOutputPiece = std::size_t{64} * 1024;
// Inputs over more month/day pairs than this are sorted rather than counted date by date.
constexpr std::int64_t kMostDates = 65536;
// The new events of one date whose places are kept while their duplicates are looked for.
constexpr std::size_t kMostAtHand = 65536;

// Any order of the events of one date that tells different ones apart.
bool content_less(const EventRecord& a, const EventRecord& b) {
  if (a.year != b.year) return a.year < b.year;
  return a.description < b.description;
}

// Records of an old file read forward, a block at a time.
class RecordReader {
 public:
  explicit RecordReader(OldFile& file)
      : file_(file), records_(file.block_records()), block_(records_ * kSize) {}

  EventRecord at(std::int64_t n) {
    if (!loaded_ || n < first_ || n - first_ >= static_cast<std::int64_t>(records_)) {
      file_.read(n, block_);
      first_ = n;
      loaded_ = true;
    }
    return eventfile::decode(eventfile::record_at(block_, static_cast<std::size_t>(n - first_)));
  }

 private:
  OldFile& file_;
  std::size_t records_;
  std::vector<std::uint8_t> block_;
  std::int64_t first_ = 0;
  bool loaded_ = false;
};

enum class Shape {
  empty_list,   // record 2 and everything after it month 0: the first event takes record 2
  sorted_list,  // records 2 .. end in month/day order, and only month-0 records after them
  other,
};

struct Survey {
  Shape shape = Shape::other;
  std::int64_t end = 2;  // the list's first month-0 record, or one past the last record
};

// One read of the file: whether the streamed merge can take it. In either list shape
// every event of the file stands in the list, so a duplicate is one of its own date there.
Survey survey(OldFile& old) {
  const std::int64_t length = old.length();
  const std::int64_t last = length / kSize64;
  RecordReader reader(old);
  const auto only_month_0_from = [&](std::int64_t n) {
    for (; n <= last; ++n) {
      if (reader.at(n).month != 0) return false;
    }
    return true;
  };
  const EventRecord second = reader.at(2);
  if (second.month == 0) {
    // Insertion then puts the first event in record 2, a part of one included, and moves
    // nothing.
    if (length < 2 * kSize64) return {Shape::empty_list, 2};
    if (length % kSize64 != 0 || !only_month_0_from(3)) return {};
    return {Shape::empty_list, 2};
  }
  // A part record at the end is moved into a whole one by the first insertion.
  if (length % kSize64 != 0 || length < 2 * kSize64) return {};
  std::int64_t n = 3;
  for (std::int32_t previous = date_key(second); n <= last; ++n) {
    const EventRecord r = reader.at(n);
    if (r.month == 0) break;
    if (date_key(r) < previous) return {};
    previous = date_key(r);
  }
  if (!only_month_0_from(n + 1)) return {};
  return {Shape::sorted_list, n};
}

class StreamedMerge {
 public:
  StreamedMerge(OldFile& old, std::span<const NewEvents> inputs, MergeSink& sink,
                const EachAdded& each_added, Survey shape)
      : old_(old),
        sink_(sink),
        each_added_(each_added),
        shape_(shape),
        counts_(inputs.size()),
        list_(old) {
    for (const NewEvents& events : inputs) inputs_.push_back({.events = &events, .by_date = {}});
  }

  std::vector<InputCounts> run() {
    using Next = std::pair<std::int32_t, std::size_t>;  // the date of an input's next event
    std::priority_queue<Next, std::vector<Next>, std::greater<>> next_dates;
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
      if (inputs_[k].events->size() == 0) continue;
      order(inputs_[k]);
      next_dates.emplace(date_key(at(inputs_[k], 0)), k);
    }
    std::vector<std::size_t> group;  // the inputs with events of the date, in input order
    while (!next_dates.empty()) {
      const std::int32_t key = next_dates.top().first;
      group.clear();
      for (; !next_dates.empty() && next_dates.top().first == key; next_dates.pop()) {
        group.push_back(next_dates.top().second);
      }
      for (const std::size_t k : group) {
        Input& in = inputs_[k];
        in.date_begin = in.next;
        while (in.next < in.events->size() && date_key(at(in, in.next)) == key) ++in.next;
      }
      merge_date(key, group);
      for (const std::size_t k : group) {
        if (inputs_[k].next < inputs_[k].events->size()) {
          next_dates.emplace(date_key(at(inputs_[k], inputs_[k].next)), k);
        }
      }
    }
    if (started_) {
      copy_to(old_.length());
      flush();
    }
    return counts_;
  }

 private:
  struct Input {
    const NewEvents* events;
    // The indexes of the events in month/day order, ties in input order; none when the
    // events stand in that order already, as an export of this program's does.
    std::vector<std::uint32_t> by_date;
    std::size_t next = 0;        // position in that order
    std::size_t date_begin = 0;  // where the events of the date being merged begin
  };

  static std::size_t index(const Input& in, std::size_t position) {
    return in.by_date.empty() ? position : in.by_date[position];
  }
  static const EventRecord& at(const Input& in, std::size_t position) {
    return (*in.events)[index(in, position)];
  }

  static void order(Input& in) {
    const NewEvents& events = *in.events;
    if (events.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("too many events to merge");
    }
    bool sorted = true;
    std::int16_t months[2] = {events[0].month, events[0].month};
    std::int16_t days[2] = {events[0].day, events[0].day};
    for (std::size_t i = 1; i < events.size(); ++i) {
      const EventRecord& e = events[i];
      sorted = sorted && date_key(events[i - 1]) <= date_key(e);
      months[0] = std::min(months[0], e.month), months[1] = std::max(months[1], e.month);
      days[0] = std::min(days[0], e.day), days[1] = std::max(days[1], e.day);
    }
    if (sorted) return;
    in.by_date.resize(events.size());
    const std::int64_t day_span = days[1] - days[0] + 1;
    const std::int64_t dates = (months[1] - months[0] + 1) * day_span;
    if (dates > kMostDates) {
      std::iota(in.by_date.begin(), in.by_date.end(), 0);
      // Indexes are distinct, so this order is total and needs no stable sort's buffer.
      std::sort(in.by_date.begin(), in.by_date.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::int32_t ka = date_key(events[a]), kb = date_key(events[b]);
        return ka != kb ? ka < kb : a < b;
      });
      return;
    }
    // Real dates are few: counted date by date, the events are placed in two passes, in
    // input order within each date.
    const auto date = [&](const EventRecord& e) {
      return static_cast<std::size_t>((e.month - months[0]) * day_span + (e.day - days[0]));
    };
    std::vector<std::uint32_t> next(static_cast<std::size_t>(dates) + 1);
    for (std::size_t i = 0; i < events.size(); ++i) ++next[date(events[i]) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    for (std::size_t i = 0; i < events.size(); ++i) {
      in.by_date[next[date(events[i])]++] = static_cast<std::uint32_t>(i);
    }
  }

  // The events of one date: each input's duplicates found, against the file's events of the
  // date and the earlier inputs' events added, then the events added put before the file's,
  // the last input's first, since each input's go before what the earlier ones left.
  void merge_date(std::int32_t key, std::span<const std::size_t> group) {
    while (next_old_ < shape_.end && date_key(list_.at(next_old_)) < key) ++next_old_;
    const std::int64_t place = next_old_;
    group_ = group;
    input_end_.clear();
    for (const std::size_t k : group) {
      const std::size_t before = input_end_.empty() ? 0 : input_end_.back();
      input_end_.push_back(before + inputs_[k].next - inputs_[k].date_begin);
    }
    duplicate_.assign(input_end_.back(), 0);
    const bool stored = next_old_ < shape_.end && date_key(list_.at(next_old_)) == key;
    if (stored || group.size() > 1) {
      // The events at hand make the comparisons quick, unless a date has too many of them.
      if (duplicate_.size() <= kMostAtHand) {
        for (std::size_t s = 0; s < duplicate_.size(); ++s) at_hand_.push_back(&find(s));
      }
      find_duplicates(key);
      at_hand_.clear();
    }

    for (std::size_t j = group.size(); j-- > 0;) {
      for (std::size_t s = j == 0 ? 0 : input_end_[j - 1]; s < input_end_[j]; ++s) {
        if (!duplicate_[s]) put(place, event_of_date(s));
      }
    }
    std::size_t s = 0;
    for (const std::size_t k : group) {
      for (std::size_t p = inputs_[k].date_begin; p < inputs_[k].next; ++p, ++s) {
        if (duplicate_[s]) {
          ++counts_[k].duplicates;
        } else {
          ++counts_[k].added;
          if (each_added_) each_added_(k, index(inputs_[k], p));
        }
      }
    }
  }

  // Event s of the date being merged.
  const EventRecord& event_of_date(std::size_t s) const {
    return at_hand_.empty() ? find(s) : *at_hand_[s];
  }
  const EventRecord& find(std::size_t s) const {
    const auto j = static_cast<std::size_t>(
        std::upper_bound(input_end_.begin(), input_end_.end(), s) - input_end_.begin());
    const Input& in = inputs_[group_[j]];
    return at(in, in.date_begin + s - (j == 0 ? 0 : input_end_[j - 1]));
  }

  // Marks in duplicate_ the events of the date that the file holds, and those an earlier
  // input adds; passes the file's records of the date.
  void find_duplicates(std::int32_t key) {
    by_content_.resize(duplicate_.size());
    std::iota(by_content_.begin(), by_content_.end(), 0);
    std::sort(by_content_.begin(), by_content_.end(), [&](std::uint32_t a, std::uint32_t b) {
      const EventRecord &ea = event_of_date(a), &eb = event_of_date(b);
      if (content_less(ea, eb)) return true;
      return !content_less(eb, ea) && a < b;
    });
    for (; next_old_ < shape_.end; ++next_old_) {
      const EventRecord stored = list_.at(next_old_);
      if (date_key(stored) != key) break;
      auto same = std::partition_point(
          by_content_.begin(), by_content_.end(),
          [&](std::uint32_t s) { return content_less(event_of_date(s), stored); });
      for (; same != by_content_.end() && !content_less(stored, event_of_date(*same)); ++same) {
        duplicate_[*same] = 1;
      }
    }
    // Equal events, in input order: the first input that has one adds it (twice if it has
    // it twice); the later ones find it there.
    for (std::size_t from = 0; from < by_content_.size();) {
      std::size_t to = from + 1;
      while (to < by_content_.size() &&
             !content_less(event_of_date(by_content_[from]), event_of_date(by_content_[to]))) {
        ++to;
      }
      const std::uint32_t first = by_content_[from];
      const std::size_t first_input_end =
          *std::upper_bound(input_end_.begin(), input_end_.end(), std::size_t{first});
      for (std::size_t i = from + 1; i < to; ++i) {
        if (by_content_[i] >= first_input_end) duplicate_[by_content_[i]] = 1;
      }
      from = to;
    }
  }

  // An event added before record `place` of the old file.
  void put(std::int64_t place, const EventRecord& event) {
    if (!started_) {
      started_ = true;
      if (shape_.shape == Shape::empty_list) {
        // Record 1 as it is, zero-filled to a whole record; a record 2 (or part) is replaced.
        sink_.copy(0, kSize64);
        copied_ = std::max(kSize64, std::min(2 * kSize64, old_.length()));
      }
    }
    copy_to((place - 1) * kSize64);
    const Record bytes = eventfile::encode(event);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    if (out_.size() >= kOutputPiece) flush();
  }

  // The old bytes up to `offset`, after the new records before them.
  void copy_to(std::int64_t offset) {
    if (offset <= copied_) return;
    flush();
    sink_.copy(copied_, offset);
    copied_ = offset;
  }

  void flush() {
    if (out_.empty()) return;
    sink_.append(out_);
    out_.clear();
  }

  OldFile& old_;
  MergeSink& sink_;
  const EachAdded& each_added_;
  Survey shape_;
  std::vector<Input> inputs_;
  std::vector<InputCounts> counts_;
  RecordReader list_;
  std::int64_t next_old_ = 2;  // the first record of the list not yet passed
  bool started_ = false;       // nothing goes to the sink until an event is added
  std::int64_t copied_ = 0;    // the old bytes that the new file has so far
  std::vector<std::uint8_t> out_;
  // The date being merged: the inputs with events of it, and where each one's events end
  // among all of them, input after input, each input's in its order.
  std::span<const std::size_t> group_;
  std::vector<std::size_t> input_end_;
  std::vector<std::uint8_t> duplicate_;
  std::vector<std::uint32_t> by_content_;  // positions among them, equal events together
  std::vector<const EventRecord*> at_hand_;
};

}  // namespace

std::vector<InputCounts> merge_events(OldFile& old, std::span<const NewEvents> inputs,
                                      MergeSink& sink, const EachAdded& each_added) {
  bool any = false, month_0 = false;
  for (const NewEvents& events : inputs) {
    any = any || events.size() > 0;
    for (std::size_t i = 0; i < events.size() && !month_0; ++i) month_0 = events[i].month == 0;
  }
  if (!any) return std::vector<InputCounts>(inputs.size());
  // A month-0 event would end the list where it went: only insertion itself places those.
  const Survey shape = month_0 ? Survey{} : survey(old);
  if (shape.shape == Shape::other) return merge_in_memory(old, inputs, sink, each_added);
  return StreamedMerge(old, inputs, sink, each_added, shape).run();
}

void ChangeFiles::read(std::int64_t first, std::span<std::uint8_t> bytes) {
  change_.old_file().read(first, bytes);
}

std::int64_t ReadOnlyMerge::length() { return file_ != nullptr ? file_->status().size : 0; }

int ReadOnlyMerge::block_records() {
  return file_ != nullptr ? file_->block_records() : eventfile::kDefaultBlockRecords;
}

void ReadOnlyMerge::read(std::int64_t first, std::span<std::uint8_t> bytes) {
  if (file_ != nullptr) {
    file_->read(first, bytes);
  } else {
    std::fill(bytes.begin(), bytes.end(), 0);
  }
}

void BytesFile::read(std::int64_t first, std::span<std::uint8_t> bytes) {
  std::fill(bytes.begin(), bytes.end(), 0);
  const auto from = static_cast<std::size_t>(first - 1) * kSize;
  if (from < old_.size()) {
    std::copy_n(old_.begin() + static_cast<std::ptrdiff_t>(from),
                std::min(bytes.size(), old_.size() - from), bytes.begin());
  }
}

void BytesFile::append(std::span<const std::uint8_t> bytes) {
  merged_.insert(merged_.end(), bytes.begin(), bytes.end());
}

void BytesFile::copy(std::int64_t from, std::int64_t to) {
  const std::int64_t present = std::clamp(static_cast<std::int64_t>(old_.size()), from, to);
  if (present > from) merged_.insert(merged_.end(), old_.begin() + from, old_.begin() + present);
  merged_.resize(merged_.size() + static_cast<std::size_t>(to - present));
}

MergeResult merge_sorted(std::span<const std::uint8_t> existing, NewEvents new_events) {
  BytesFile file(existing);
  MergeResult result;
  const InputCounts counts =
      merge_events(file, std::span(&new_events, 1), file,
                   [&](std::size_t, std::size_t i) { result.added_indexes.push_back(i); })[0];
  std::sort(result.added_indexes.begin(), result.added_indexes.end());
  result.added = counts.added;
  result.duplicates = counts.duplicates;
  if (counts.added > 0) {
    result.bytes = std::move(file.merged());
  } else {
    result.bytes.assign(existing.begin(), existing.end());
  }
  return result;
}

}  // namespace interchange
