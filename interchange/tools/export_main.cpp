// interchange_export FORMAT FILE: the events of the event file FILE exported as ics, csv
// or json to standard output, warnings to standard error. For the checks that read the
// export with other programs; the program's own command is built on the same calls.
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "interchange/export.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: interchange_export ics|csv|json FILE\n";
    return 2;
  }
  const std::string format = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "interchange_export: " << argv[2] << ": cannot open\n";
    return 1;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const auto records = interchange::events_of(bytes);
  interchange::ExportReport report;
  if (format == "ics") {
    report = interchange::export_ics(records, std::time(nullptr), std::cout);
  } else if (format == "csv") {
    report = interchange::export_csv(records, std::cout);
  } else if (format == "json") {
    report = interchange::export_json(records, std::cout);
  } else {
    std::cerr << "interchange_export: unknown format " << format << "\n";
    return 2;
  }
  for (const std::string& w : report.warnings) std::cerr << argv[2] << ": " << w << "\n";
  return 0;
}
