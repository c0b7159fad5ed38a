#include "interchange/unfold.h"

#include <algorithm>

namespace interchange {

std::size_t line_end_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  if (text.substr(at, 2) == "\r\n") return 2;
  if (text.substr(at, 3) == "\r\r\n") return 3;
  return 1;
}

std::size_t colon_of(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

int LineCounter::line_of(std::size_t offset) {
  offset = std::min(offset, text_.size());
  while (at_ < offset) {
    const std::size_t end = line_end_at(text_, at_);
    if (end == 0) {
      ++at_;
    } else {
      ++line_;
      at_ += end;
    }
  }
  return line_;
}

int line_of(std::string_view text, std::size_t offset) { return LineCounter(text).line_of(offset); }

std::vector<FoldedLine> unfold_lines(std::string_view text, std::deque<std::string>& storage) {
  std::vector<FoldedLine> lines;
  bool joined = false;  // lines.back() lives in storage.back()
  int number = 1;
  for (std::size_t at = 0; at < text.size(); ++number) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view line = text.substr(at, end - at);
    at = end + line_end_at(text, end);
    if (line.empty()) {
      continue;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      if (!joined) {
        storage.emplace_back(lines.back().text);
        joined = true;
      }
      storage.back().append(line.substr(1));
      lines.back().text = storage.back();
      continue;
    }
    lines.push_back({number, line});  // most lines: no copy
    joined = false;
  }
  return lines;
}

}  // namespace interchange
