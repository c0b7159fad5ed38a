#include "interchange/merge_in_memory.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "eventfile/order.h"

namespace interchange {

using eventfile::date_key;
using eventfile::EventRecord;
using eventfile::kRecordSize;
using Record = std::array<std::uint8_t, kRecordSize>;

namespace {

constexpr std::size_t kSize = kRecordSize;

// Record n (from 1), zero-filled where the file ends, as the record layer reads it.
EventRecord read_at(const std::vector<std::uint8_t>& file, std::size_t n) {
  Record bytes{};
  const std::size_t from = (n - 1) * kSize;
  if (from < file.size()) {
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(from),
                std::min(kSize, file.size() - from), bytes.begin());
  }
  return eventfile::decode(bytes);
}

struct RecordHash {
  std::size_t operator()(const Record& r) const {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
  }
};

// For records of the list, whose months are not 0.
bool key_less(const EventRecord& a, const EventRecord& b) {
  return !eventfile::goes_before(a, b.month, b.day);
}

// After one insertion into such a file, every later one is an insertion into the list of
// records 2 .. first month-0 record, with record 1 and the rest carried along.
bool plain_list(const std::vector<std::uint8_t>& file) {
  return file.size() % kSize == 0 && file.size() >= 2 * kSize && read_at(file, 2).month != 0;
}

std::vector<EventRecord> insert_in_order(std::vector<EventRecord> list,
                                         std::span<const EventRecord> events) {
  if (std::is_sorted(list.begin(), list.end(), key_less)) {
    // Sorted, the place of each is where the same date begins; among the same date the
    // last added comes first, before the stored ones.
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (key_less(events[a], events[b])) return true;
      if (key_less(events[b], events[a])) return false;
      return a > b;
    });
    std::vector<EventRecord> merged;
    merged.reserve(list.size() + events.size());
    std::size_t next = 0;
    for (const std::size_t i : order) {
      while (next < list.size() && key_less(list[next], events[i])) merged.push_back(list[next++]);
      merged.push_back(events[i]);
    }
    merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(next), list.end());
    return merged;
  }
  // An unsorted list (edited by some other program): each insertion scans it, as the add
  // screen's would.
  for (const EventRecord& e : events) {
    const auto at = std::find_if(list.begin(), list.end(), [&](const EventRecord& r) {
      return eventfile::goes_before(r, e.month, e.day);
    });
    list.insert(at, e);
  }
  return list;
}

MergeResult merge_one_in_memory(std::vector<std::uint8_t> existing, const NewEvents& new_events) {
  MergeResult result;
  result.bytes = std::move(existing);
  std::unordered_set<Record, RecordHash> present;
  for (std::size_t n = 2; n * kSize <= result.bytes.size(); ++n) {
    const EventRecord r = read_at(result.bytes, n);
    if (r.month != 0) present.insert(eventfile::encode(r));
  }
  std::vector<EventRecord> todo;
  for (std::size_t i = new_events.size(); i-- > 0;) {
    if (present.contains(eventfile::encode(new_events[i]))) {
      ++result.duplicates;
    } else {
      todo.push_back(new_events[i]);
      result.added_indexes.push_back(i);
    }
  }
  std::reverse(result.added_indexes.begin(), result.added_indexes.end());
  result.added = static_cast<int>(todo.size());

  std::size_t done = 0;
  while (done < todo.size() && !plain_list(result.bytes)) insert_one(result.bytes, todo[done++]);
  if (done == todo.size()) return result;

  std::size_t end = 2;  // the first month-0 record, or one past the last record
  while (end * kSize <= result.bytes.size() && read_at(result.bytes, end).month != 0) ++end;
  std::vector<EventRecord> list;
  for (std::size_t n = 2; n < end; ++n) list.push_back(read_at(result.bytes, n));
  list = insert_in_order(std::move(list), std::span(todo).subspan(done));

  std::vector<std::uint8_t> out(result.bytes.begin(), result.bytes.begin() + kSize);
  out.reserve(result.bytes.size() + (todo.size() - done) * kSize);
  for (const EventRecord& r : list) {
    const Record bytes = eventfile::encode(r);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.insert(out.end(), result.bytes.begin() + static_cast<std::ptrdiff_t>((end - 1) * kSize),
             result.bytes.end());
  result.bytes = std::move(out);
  return result;
}

}  // namespace

std::vector<InputCounts> merge_in_memory(OldFile& old, std::span<const NewEvents> inputs,
                                         MergeSink& sink, const EachAdded& each_added) {
  const auto length = static_cast<std::size_t>(old.length());
  std::vector<std::uint8_t> bytes((length + kSize - 1) / kSize * kSize);
  if (!bytes.empty()) old.read(1, bytes);
  bytes.resize(length);
  std::vector<InputCounts> counts;
  std::vector<std::pair<std::size_t, std::size_t>> added;  // input, index
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    MergeResult merged = merge_one_in_memory(std::move(bytes), inputs[k]);
    counts.push_back({merged.added, merged.duplicates});
    for (const std::size_t i : merged.added_indexes) added.emplace_back(k, i);
    bytes = std::move(merged.bytes);
  }
  if (added.empty()) return counts;
  sink.append(bytes);
  if (each_added) {
    std::stable_sort(added.begin(), added.end(), [&](const auto& a, const auto& b) {
      return date_key(inputs[a.first][a.second]) < date_key(inputs[b.first][b.second]);
    });
    for (const auto& [k, i] : added) each_added(k, i);
  }
  return counts;
}

void insert_one(std::vector<std::uint8_t>& file, const EventRecord& event) {
  // Past the end every record reads as zeros, and a month-0 record is a place.
  const std::size_t whole = (file.size() + kSize - 1) / kSize * kSize;
  std::vector<std::uint8_t> records(file.begin(), file.end());
  records.resize(std::max(whole, 2 * kSize) + kSize);
  const std::int64_t place =
      *eventfile::place_in(std::span(records).subspan(kSize), 2, event.month, event.day);
  const eventfile::Insertion insertion =
      eventfile::insertion_at(place, eventfile::record_month(eventfile::record_at(records, 1)),
                              static_cast<std::int64_t>(file.size()));
  records.resize(static_cast<std::size_t>(place - 1) * kSize);
  const Record bytes = eventfile::encode(event);
  records.insert(records.end(), bytes.begin(), bytes.end());
  records.insert(records.end(), file.begin() + insertion.rest_from,
                 file.begin() + insertion.rest_to);
  file = std::move(records);
}

}  // namespace interchange
