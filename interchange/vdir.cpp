/*
 * Cuts a calendar text into files of one event each and tells which files in a folder count as its
 * own. Both jobs read text the same way: raw_lines keeps folds and line ends, unfolded gives the
 * joined content to compare, and a depth raised by BEGIN and lowered by END tells calendar lines
 * from those of an event or of something nested in it. Items are built from the raw lines, so the
 * bytes of each line stay as they were.
 */
#include "interchange/vdir.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "interchange/text.h"

namespace interchange {

namespace {

constexpr std::string_view kOwnProdid = "PRODID:-//Kalendro//Kalendro//EN";
constexpr std::string_view kUidSuffix = "@kalendro";
constexpr std::string_view kExtension = ".ics";

// One content line with its folded continuations and its line end, as it stands.
std::vector<std::string_view> raw_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    for (;;) {
      const std::size_t nl = text.find('\n', end);
      end = nl == std::string_view::npos ? text.size() : nl + 1;
      // A blank or tab after the line end continues the line: "UID:ab\r\n cd\r\n" is one piece.
      // The size test must come first, as `end` can be one past the last byte.
      if (end >= text.size() || (text[end] != ' ' && text[end] != '\t')) break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The line's content without its line end and with its folds undone.
std::string unfolded(std::string_view raw) {
  std::string line;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\n') {
      // Takes a whole run of CR and LF at once, so CR CR LF counts as one line end.
      const std::size_t next = raw.find_first_not_of("\r\n", i);
      if (next == std::string_view::npos) break;
      i = next;  // the blank or tab that folds is dropped with the line end
      continue;
    }
    line += c;
  }
  return line;
}

bool is_begin(const std::string& line) { return upper(line).starts_with("BEGIN:"); }
bool is_end(const std::string& line) { return upper(line).starts_with("END:"); }

// The value of a property line of that name (no parameters), or nothing.
std::optional<std::string> value_of(const std::string& line, std::string_view name) {
  // The size test guards the index. `name` must be in capitals, and "UID:" yields an empty value,
  // not nothing.
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  if (upper(line.substr(0, name.size())) != name) return std::nullopt;
  return line.substr(name.size() + 1);
}

}  // namespace

std::vector<CalendarItem> split_calendar(std::string_view calendar) {
  std::string frame;
  std::string closing;
  std::vector<CalendarItem> items;
  int depth = 0;
  CalendarItem* event = nullptr;
  for (const std::string_view raw : raw_lines(calendar)) {
    const std::string line = unfolded(raw);
    // END lowers the depth before the line is placed and BEGIN raises it afterwards, so both lines
    // of a component are seen at its parent's depth: 0 for VCALENDAR, 1 for VEVENT, whose own
    // properties are at 2.
    if (is_end(line)) --depth;
    if (depth == 0 && is_end(line)) {
      closing = raw;
    } else if (event != nullptr) {
      event->text += raw;
      // The UID of an alarm inside the event is at depth 3 and is passed over.
      if (depth == 2) {
        if (const auto uid = value_of(line, "UID")) event->uid = *uid;
      }
      if (depth == 1 && is_end(line)) event = nullptr;
    } else if (depth == 1 && upper(line) == "BEGIN:VEVENT") {
      // The pointer stays valid because the vector grows only while no event is open.
      event = &items.emplace_back();
      event->text = raw;
    } else {
      frame += raw;
    }
    if (is_begin(line)) ++depth;
  }
  std::erase_if(items, [](const CalendarItem& item) { return item.uid.empty(); });
  // A second pass, because calendar lines may follow the events and the closing line comes last.
  for (CalendarItem& item : items) {
    item.text = frame + item.text + closing;
    item.file_name = item.uid + std::string(kExtension);
  }
  return items;
}

bool is_item_file_name(std::string_view name) {
  if (!name.ends_with(kExtension)) return false;
  name.remove_suffix(kExtension.size());
  if (!name.ends_with(kUidSuffix)) return false;
  name.remove_suffix(kUidSuffix.size());
  constexpr std::size_t kHash = 16;
  // 18 characters at least: 16 of hash, the "-" and one digit. That also makes occurrence[0] below
  // valid.
  if (name.size() < kHash + 2 || name[kHash] != '-') return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view hash = name.substr(0, kHash);
  const std::string_view occurrence = name.substr(kHash + 1);
  return std::all_of(hash.begin(), hash.end(), hex) && occurrence[0] != '0' &&
         std::all_of(occurrence.begin(), occurrence.end(), digit);
}

bool is_own_item(std::string_view file_name, std::string_view content) {
  if (!is_item_file_name(file_name)) return false;
  const std::string uid(file_name.substr(0, file_name.size() - kExtension.size()));
  const std::vector<std::string_view> lines = raw_lines(content);
  if (lines.empty() || upper(unfolded(lines.front())) != "BEGIN:VCALENDAR" ||
      upper(unfolded(lines.back())) != "END:VCALENDAR") {
    return false;
  }
  bool prodid = false;
  int events = 0;
  bool uid_matches = false;
  int depth = 0;
  std::string component;
  for (const std::string_view raw : lines) {
    const std::string line = unfolded(raw);
    if (is_end(line)) --depth;
    if (depth == 1 && line == kOwnProdid) prodid = true;
    // Only a UID directly inside a VEVENT counts, not one in a time zone or an alarm.
    if (depth == 2 && component == "BEGIN:VEVENT" && value_of(line, "UID") == uid) {
      uid_matches = true;
    }
    if (is_begin(line)) {
      if (depth == 1) component = upper(line);
      if (depth == 1 && component == "BEGIN:VEVENT") ++events;
      ++depth;
    }
  }
  return prodid && events == 1 && uid_matches && depth == 0;
}

bool same_item(std::string_view a, std::string_view b) {
  const auto without_stamp = [](std::string_view text) {
    std::vector<std::string_view> kept;
    for (const std::string_view raw : raw_lines(text)) {
      // Compares raw lines, so a different fold or line end makes the items differ.
      if (!value_of(unfolded(raw), "DTSTAMP")) kept.push_back(raw);
    }
    return kept;
  };
  return without_stamp(a) == without_stamp(b);
}

}  // namespace interchange
