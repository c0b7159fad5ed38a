// The inputs of the exchange size benchmark. `exchange_inputs N DIR` writes into DIR:
//   reminder.dat  the N events of exchange_events.h as Kalendro stores them: record 1 zero,
//                 then the events in month/day order, events of one date in their index
//                 order (what an import of them into an empty folder gives), nothing after;
//   events.ics    the same events as another calendar program writes them, in index order;
//   events.csv, events.json  the same in Kalendro's CSV and JSON forms, in index order;
//   contacts.vcf  N contacts as phones export them: vCard 3.0 and 4.0, birthdays in each
//                 form, some anniversaries, some cards without a date, and a photo of a few
//                 KB on one card in 20.
// `exchange_inputs compare ORIGINAL COPY` says whether two event files are the same bytes
// and, when not, the first record that differs and whether they hold the same records in
// another order. Exit status 0 identical, 1 different, 2 usage or unreadable file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "exchange_events.h"

namespace {

using exchange_events::Event;

constexpr std::size_t kRecord = 56;

void put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

std::string record(const Event& e) {
  std::string out;
  put16(out, e.month);
  put16(out, e.day);
  put16(out, e.year);
  std::string text = e.description;
  text.resize(50, ' ');
  return out + text;
}

std::string date8(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// One content line, folded at 75 octets without splitting a UTF-8 sequence.
void content_line(std::ostream& out, const std::string& line) {
  std::size_t at = 0, limit = 75;
  while (line.size() - at > limit) {
    std::size_t cut = at + limit;
    while ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out << line.substr(at, cut - at) << "\r\n ";
    at = cut;
    limit = 74;  // the blank that starts a continuation counts
  }
  out << line.substr(at) << "\r\n";
}

std::string ical_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == ';' || c == ',') out += '\\';
    out += c;
  }
  return out;
}

void write_ics(std::ostream& out, const std::vector<Event>& events) {
  out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Exchange inputs//EN\r\n";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    out << "BEGIN:VEVENT\r\nUID:event-" << i << "@bench.example\r\n"
        << "DTSTAMP:20260101T120000Z\r\n";
    if (e.year == 0) {
      out << "DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:" << date8(1604, e.month, e.day) << "\r\n";
    } else {
      out << "DTSTART;VALUE=DATE:" << date8(e.year, e.month, e.day) << "\r\n";
    }
    out << "RRULE:FREQ=YEARLY\r\n";
    const std::string summary = exchange_events::utf8_text(e);
    if (!summary.empty()) content_line(out, "SUMMARY:" + ical_escaped(summary));
    out << "TRANSP:TRANSPARENT\r\nCATEGORIES:Birthday\r\nEND:VEVENT\r\n";
  }
  out << "END:VCALENDAR\r\n";
}

std::string year_text(const Event& e, const char* none) {
  return e.year == 0 ? std::string(none) : std::to_string(e.year);
}

void write_csv(std::ostream& out, const std::vector<Event>& events) {
  out << "month,day,year,description\r\n";
  for (const Event& e : events) {
    const std::string text = exchange_events::utf8_text(e);
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && text.front() == ' ');
    out << e.month << ',' << e.day << ',' << year_text(e, "") << ',';
    if (!quote) {
      out << text << "\r\n";
      continue;
    }
    out << '"';
    for (const char c : text) out << (c == '"' ? "\"\"" : std::string(1, c));
    out << "\"\r\n";
  }
}

void write_json(std::ostream& out, const std::vector<Event>& events) {
  out << "[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    out << (i ? ",\n" : "\n") << "  {\"month\": " << e.month << ", \"day\": " << e.day
        << ", \"year\": " << year_text(e, "null") << ", \"description\": \"";
    for (const char c : exchange_events::utf8_text(e)) {
      if (c == '"' || c == '\\') out << '\\';
      out << c;
    }
    out << "\"}";
  }
  out << "\n]\n";
}

// Given names in scripts that code page 437 lacks come out transliterated; the others as
// they are or without their accents.
constexpr const char* kGiven[] = {"Anna", "Jürgen", "Françoise", "Łukasz",  "Алексей", "李雷",
                                  "Zoë",  "Chloé",  "Søren",     "O'Brien", "Νίκος",   "Mary-Jo"};
constexpr const char* kFamily[] = {"Berg", "Müller", "Dvořák", "Smith", "Núñez", "Ng"};

std::string photo(std::uint64_t h, std::size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "/9j/4AAQSkZJRgABAQ";  // how a JPEG's base64 begins
  while (out.size() < size) {
    h = exchange_events::mix(h);
    for (int k = 0; k < 10; ++k) out += kDigits[(h >> (6 * k)) & 63];
  }
  return out;
}

void write_vcf(std::ostream& out, std::uint64_t cards) {
  for (std::uint64_t i = 0; i < cards; ++i) {
    const std::uint64_t h = exchange_events::mix(i ^ 0x5eedull);
    const bool four = i % 3 == 0;
    const int month = static_cast<int>(1 + h % 12);
    const int day = static_cast<int>(
        1 + (h >> 8) % static_cast<std::uint64_t>(exchange_events::days_in(month)));
    const int year = static_cast<int>(1940 + (h >> 16) % 70);
    const std::string given = kGiven[(h >> 24) % std::size(kGiven)];
    const std::string family = kFamily[(h >> 32) % std::size(kFamily)];
    out << "BEGIN:VCARD\r\nVERSION:" << (four ? "4.0" : "3.0") << "\r\n";
    content_line(out, "N:" + family + " " + std::to_string(i) + ";" + given + ";;;");
    content_line(out, "FN:" + given + " " + family + " " + std::to_string(i));
    if (i % 2 == 0) out << "UID:contact-" << i << "@bench.example\r\n";
    out << "TEL;TYPE=CELL:+1 555 01" << (i % 100) << " " << i << "\r\n";
    out << "EMAIL;TYPE=INTERNET:c" << i << "@example.org\r\n";
    char date[32];
    switch ((h >> 40) % 6) {
      case 0:
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
        break;
      case 1:
        std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
        break;
      case 2:
        std::snprintf(date, sizeof date, "--%02d%02d", month, day);
        break;
      case 3:
        std::snprintf(date, sizeof date, "--%02d-%02d", month, day);
        break;
      case 4:
        std::snprintf(date, sizeof date, "%04d-%02d-%02dT00:00:00Z", year, month, day);
        break;
      default:
        date[0] = '\0';  // no birthday, as most contacts
    }
    if (date[0] != '\0') out << "BDAY:" << date << "\r\n";
    if (i % 7 == 0) {
      out << (four ? "ANNIVERSARY:" : "X-ANNIVERSARY:")
          << std::to_string(1960 + i % 60) + "-06-" + std::to_string(10 + i % 19) << "\r\n";
    }
    if (i % 20 == 0) {
      const std::string image = photo(h, 2000 + (h >> 48) % 4000);
      content_line(out, four ? "PHOTO:data:image/jpeg;base64," + image
                             : "PHOTO;ENCODING=b;TYPE=JPEG:" + image);
    }
    out << "NOTE:Met at the conference\\, table " << (i % 40) << "\r\nEND:VCARD\r\n";
  }
}

bool write_file(const std::string& path, auto&& writer) {
  std::ofstream out(path, std::ios::binary);
  writer(out);
  out.flush();
  if (!out) std::cerr << "exchange_inputs: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

int generate(std::uint64_t n, const std::string& dir) {
  std::vector<Event> events;
  events.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) events.push_back(exchange_events::event(i));
  std::vector<Event> sorted = events;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.month != b.month ? a.month < b.month : a.day < b.day;
  });
  const bool ok =
      write_file(dir + "/reminder.dat",
                 [&](std::ostream& out) {
                   out << std::string(kRecord, '\0');
                   for (const Event& e : sorted) out << record(e);
                 }) &&
      write_file(dir + "/events.ics", [&](std::ostream& out) { write_ics(out, events); }) &&
      write_file(dir + "/events.csv", [&](std::ostream& out) { write_csv(out, events); }) &&
      write_file(dir + "/events.json", [&](std::ostream& out) { write_json(out, events); }) &&
      write_file(dir + "/contacts.vcf", [&](std::ostream& out) { write_vcf(out, n); });
  return ok ? 0 : 2;
}

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream whole;
  if (in) whole << in.rdbuf();
  if (!in || in.bad()) {
    std::cerr << "exchange_inputs: cannot read " << path << "\n";
    return false;
  }
  bytes = std::move(whole).str();
  return true;
}

std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += kRecord)
    out.push_back(bytes.substr(at, kRecord));
  return out;
}

int compare(const std::string& original_path, const std::string& copy_path) {
  std::string original, copy;
  if (!read_file(original_path, original) || !read_file(copy_path, copy)) return 2;
  if (original == copy) {
    std::cout << "identical\n";
    return 0;
  }
  const auto [o, c] = std::mismatch(original.begin(), original.end(), copy.begin(), copy.end());
  const std::size_t first = static_cast<std::size_t>(o - original.begin()) / kRecord + 1;
  std::vector<std::string> a = records_of(original), b = records_of(copy);
  std::cout << "differs from record " << first << " (" << a.size() << " records against "
            << b.size();
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::cout << (a == b ? ", the same ones in another order)\n" : ")\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "compare") return compare(argv[2], argv[3]);
  char* end = nullptr;
  const unsigned long long n = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
  if (argc != 3 || end == argv[1] || *end != '\0') {
    std::cerr << "usage: exchange_inputs N DIR | exchange_inputs compare ORIGINAL COPY\n";
    return 2;
  }
  return generate(n, argv[2]);
}
