// interchange_tool export ics|csv|json FILE [ALARM]: the events of the event file FILE
// exported to standard output, warnings to standard error; ALARM, in seconds from the start
// of each event's day, adds an alarm to the iCalendar export.
// interchange_tool import FILE: what an import of FILE would add to an empty event file, one
// "month/day/year description" line each (UTF-8), or the import's error and status 1.
// For the checks that read and write with other programs; the program's own commands are
// built on the same calls.
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange/merge.h"
#include "interchange/text.h"
#include "testing/records.h"

namespace {

std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "interchange_tool: " << path << ": cannot open\n";
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int export_file(const std::string& format, const char* path, std::optional<long> alarm) {
  const std::string text = read_all(path);
  const auto records = test_support::events_in(test_support::to_bytes(text));
  interchange::ExportReport report;
  if (format == "ics") {
    report = interchange::export_ics(records, std::time(nullptr), std::cout, alarm);
  } else if (format == "csv") {
    report = interchange::export_csv(records, std::cout);
  } else if (format == "json") {
    report = interchange::export_json(records, std::cout);
  } else {
    std::cerr << "interchange_tool: unknown format " << format << "\n";
    return 2;
  }
  for (const std::string& w : report.warnings) std::cerr << path << ": " << w << "\n";
  return 0;
}

int import_file(const char* path) {
  const interchange::ImportOutcome outcome = interchange::parse_import(path, read_all(path));
  if (const auto* error = std::get_if<interchange::ImportError>(&outcome)) {
    std::cerr << "interchange_tool: " << error->text() << "\n";
    return 1;
  }
  const auto& result = std::get<interchange::ImportResult>(outcome);
  const interchange::MergeResult merged = interchange::merge_sorted({}, result.events);
  for (const auto& e : test_support::events_in(merged.bytes)) {
    std::cout << e.month << '/' << e.day << '/' << e.year << ' '
              << interchange::description_utf8(eventfile::description_text(e)) << '\n';
  }
  std::cerr << "skipped " << result.skipped << ", changed " << result.changed << ", cut "
            << result.cut << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "export" && argc == 4) return export_file(argv[2], argv[3], std::nullopt);
  if (command == "export" && argc == 5) return export_file(argv[2], argv[3], std::stol(argv[4]));
  if (command == "import" && argc == 3) return import_file(argv[2]);
  std::cerr << "usage: interchange_tool export ics|csv|json FILE [ALARM] | import FILE\n";
  return 2;
}
