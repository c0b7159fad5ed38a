#include "eventfile/key_search.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>

#include "eventfile/order.h"

namespace eventfile {

namespace {

// A block of month-0 records alone sorts after every event: the list has ended.
constexpr std::int64_t kListEnd = std::numeric_limits<std::int64_t>::max();

// The keys of a block's first and last events, and whether its events are in order.
struct BlockKeys {
  std::int64_t first = kListEnd;
  std::int64_t last = kListEnd;
  bool in_order = true;
};

BlockKeys keys_of(std::span<const std::uint8_t> block) {
  BlockKeys keys;
  bool seen = false;
  for (std::size_t i = 0; i < block.size() / kRecordSize; ++i) {
    const auto bytes = record_at(block, i);
    const std::int16_t month = record_month(bytes);
    if (month == 0) continue;
    const std::int64_t key = date_key(month, record_day(bytes));
    if (!seen) keys.first = key;
    if (seen && key < keys.last) keys.in_order = false;
    keys.last = key;
    seen = true;
  }
  return keys;
}

// Blocks of `per_block` records from record 2 on, each read at most once and checked
// against itself and against the nearest blocks read on either side.
class BlockSearch {
 public:
  BlockSearch(RecordFile& file, std::int64_t last)
      : file_(file),
        last_(last),
        per_block_(file.block_records()),
        blocks_(last < 2 ? 0 : (last - 2) / per_block_ + 1) {}

  std::int64_t blocks() const { return blocks_; }
  bool in_order() const { return in_order_; }

  // The first block from `from` on whose last event reaches `key`; blocks() when none.
  std::int64_t first_reaching(std::int64_t from, std::int64_t key) {
    return first_where(from, [&](const BlockKeys& k) { return k.last >= key; });
  }
  // The first block from `from` on whose first event is past `key`; blocks() when none.
  std::int64_t first_past(std::int64_t from, std::int64_t key) {
    return first_where(from, [&](const BlockKeys& k) { return k.first > key; });
  }

  const BlockKeys& keys(std::int64_t block) {
    if (const auto found = read_.find(block); found != read_.end()) return found->second;
    const std::int64_t first = first_record(block);
    const std::int64_t count = std::min<std::int64_t>(per_block_, last_ - first + 1);
    bytes_.resize(static_cast<std::size_t>(count * kRecordSize));
    file_.read_uncached(first, bytes_);
    const auto placed = read_.emplace(block, keys_of(bytes_)).first;
    const BlockKeys& k = placed->second;
    in_order_ = in_order_ && k.in_order;
    if (placed != read_.begin()) in_order_ = in_order_ && std::prev(placed)->second.last <= k.first;
    if (const auto after = std::next(placed); after != read_.end()) {
      in_order_ = in_order_ && k.last <= after->second.first;
    }
    return k;
  }

  RecordSpan records(std::int64_t first_block, std::int64_t end_block) const {
    return {first_record(first_block), std::min(first_record(end_block) - 1, last_)};
  }

 private:
  std::int64_t first_record(std::int64_t block) const { return 2 + block * per_block_; }

  // A predicate false and then true over the blocks of a file in order: a lower bound.
  template <typename Holds>
  std::int64_t first_where(std::int64_t low, Holds holds) {
    std::int64_t high = blocks_;
    while (low < high && in_order_) {
      const std::int64_t middle = low + (high - low) / 2;
      if (holds(keys(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  RecordFile& file_;
  std::int64_t last_;
  std::int64_t per_block_;
  std::int64_t blocks_;
  std::map<std::int64_t, BlockKeys> read_;
  std::vector<std::uint8_t> bytes_;
  bool in_order_ = true;
};

}  // namespace

std::optional<std::vector<RecordSpan>> find_key_ranges(RecordFile& file, std::int64_t last,
                                                       std::span<const KeyRange> ranges,
                                                       std::int64_t checked_whole_up_to) {
  BlockSearch search(file, last);
  if (search.blocks() <= checked_whole_up_to) {
    for (std::int64_t block = 0; block < search.blocks(); ++block) search.keys(block);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> windows;  // blocks, the end excluded
  std::int64_t from = 0;
  for (const KeyRange& range : ranges) {
    const std::int64_t start = search.first_reaching(from, range.low);
    const std::int64_t end = search.first_past(start, range.high);
    // The blocks between the bounds are read too, so that every event handed on was seen
    // in order.
    for (std::int64_t block = start; block < end && search.in_order(); ++block) search.keys(block);
    if (!search.in_order()) return std::nullopt;
    if (start == end) continue;
    if (!windows.empty() && start <= windows.back().second) {
      windows.back().second = std::max(windows.back().second, end);
    } else {
      windows.emplace_back(start, end);
    }
    from = start;
  }
  std::vector<RecordSpan> spans;
  for (const auto& [start, end] : windows) spans.push_back(search.records(start, end));
  return spans;
}

}  // namespace eventfile
