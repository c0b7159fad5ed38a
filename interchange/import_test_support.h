// For the import tests: events shown as "month/day/year description" lines, so a failure
// reads as the list screen would show the difference.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/import.h"

namespace interchange {

inline std::string shown(const eventfile::EventRecord& r) {
  std::string text = eventfile::description_text(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return std::to_string(r.month) + "/" + std::to_string(r.day) + "/" + std::to_string(r.year) +
         " " + text;
}

inline std::vector<std::string> shown(const EventList& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(shown(e));
  return lines;
}

// The result of an import that must succeed; a failure names the error.
inline ImportResult imported(std::string_view name, std::string_view bytes) {
  ImportOutcome outcome = parse_import(name, bytes);
  if (const auto* error = std::get_if<ImportError>(&outcome)) {
    ADD_FAILURE() << "import failed: " << error->text();
    return {};
  }
  return std::get<ImportResult>(std::move(outcome));
}

// Lines joined with CRLF, as most exporters end them.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace interchange
