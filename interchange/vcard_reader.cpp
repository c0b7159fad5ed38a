// Birthdays and anniversaries from vCards. The dates come as BDAY, ANNIVERSARY and the
// names other programs give it (X-ANNIVERSARY, Evolution's, Outlook's, KDE's) in every form contact
// programs write (1985-04-12, 19850412, --0412,
// --04-12, date-times), as Apple's grouped X-ABDATE labelled "Anniversary", and as
// Android's X-ANDROID-CUSTOM contact events of type 1 (anniversary). A year of 1604 or an
// X-APPLE-OMIT-YEAR parameter means the year is not known. Read a card at a time, keeping of
// each only the lines it is read from.
#include <cctype>
#include <deque>
#include <map>
#include <optional>

#include "base/quote.h"
#include "interchange/content_lines.h"
#include "interchange/export.h"
#include "interchange/readers.h"

namespace interchange {

namespace {

enum class Kind { birthday, anniversary };

struct DateLine {
  Kind kind;
  const ContentLine* line;
  std::string value;
};

struct Card {
  int line = 0;
  std::deque<ContentLine> lines;  // the card's own that it is read from; a deque never moves them
  std::size_t bytes = 0;
  std::string fn;
  std::string n;
  std::string uid;
  std::vector<DateLine> dates;
  std::map<std::string, std::string> labels;              // group -> X-ABLABEL
  std::vector<std::pair<std::string, DateLine>> abdates;  // group -> X-ABDATE
};

bool all_digits(std::string_view s) {
  for (const char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !s.empty();
}

int to_int(std::string_view s) {
  int v = 0;
  for (const char c : s) v = v * 10 + (c - '0');
  return v;
}

struct Date {
  int year = 0, month = 0, day = 0;
};

// The date of a value, or nothing when it has no month and day (a year alone, "--04",
// "---12", a time alone). A value that is no date form at all is a fault.
std::optional<Date> parse_date(int line, std::string_view value) {
  std::string_view v = value;
  if (const std::size_t t = v.find_first_of("Tt"); t != std::string_view::npos) {
    v = v.substr(0, t);
  }
  Date d;
  if (v.empty()) return std::nullopt;  // "T1022": a time of day, no date
  if (v.size() == 10 && v[4] == '-' && v[7] == '-' && all_digits(v.substr(0, 4)) &&
      all_digits(v.substr(5, 2)) && all_digits(v.substr(8, 2))) {
    d = {to_int(v.substr(0, 4)), to_int(v.substr(5, 2)), to_int(v.substr(8, 2))};
  } else if (v.size() == 8 && all_digits(v)) {
    d = {to_int(v.substr(0, 4)), to_int(v.substr(4, 2)), to_int(v.substr(6, 2))};
  } else if (v.size() == 6 && v.starts_with("--") && all_digits(v.substr(2))) {
    d = {0, to_int(v.substr(2, 2)), to_int(v.substr(4, 2))};
  } else if (v.size() == 7 && v.starts_with("--") && v[4] == '-' && all_digits(v.substr(2, 2)) &&
             all_digits(v.substr(5, 2))) {
    d = {0, to_int(v.substr(2, 2)), to_int(v.substr(5, 2))};
  } else if ((v.size() == 4 && all_digits(v)) ||                             // 1985
             (v.size() == 7 && v[4] == '-' && all_digits(v.substr(0, 4)) &&  // 1985-04
              all_digits(v.substr(5))) ||
             (v.size() == 4 && v.starts_with("--") && all_digits(v.substr(2))) ||   // --04
             (v.size() == 5 && v.starts_with("---") && all_digits(v.substr(3)))) {  // ---12
    return std::nullopt;
  } else {
    throw BadInput(line, "\"" + base::quoted(value) + "\" is not a date");
  }
  return d;
}

std::string name_of(const Card& card) {
  const auto trimmed = [](std::string s) {
    for (char& c : s) {
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  };
  if (std::string fn = trimmed(unescape_text(card.fn)); !fn.empty()) return fn;
  // N: family; given; additional; prefixes; suffixes, written in the order people say it.
  const std::vector<std::string> n = split_structured(card.n);
  std::string name;
  for (const std::size_t i : {3u, 1u, 2u, 0u, 4u}) {
    if (i >= n.size() || trimmed(n[i]).empty()) continue;
    if (!name.empty()) name += ' ';
    name += trimmed(n[i]);
  }
  return name;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void card_events(const Card& card, Entries& read) {
  std::vector<DateLine> dates = card.dates;
  for (const auto& [group, date] : card.abdates) {
    const auto label = card.labels.find(group);
    if (label != card.labels.end() && label->second.find("Anniversary") != std::string::npos) {
      dates.push_back(date);
    } else {
      ++read.skipped();  // a date with a label of the user's own: no way to describe it
    }
  }
  if (dates.empty()) return;
  const std::string name = name_of(card);
  for (const DateLine& d : dates) {
    const ContentLine& cl = *d.line;
    const auto type = cl.param("VALUE");
    if (type && upper(*type) == "TEXT") {
      ++read.skipped();  // "circa 1800": no day to remind of
      continue;
    }
    if (d.value.empty()) {
      ++read.skipped();
      continue;
    }
    try {
      const std::optional<Date> date = parse_date(cl.line, d.value);
      if (!date || name.empty()) {
        ++read.skipped();
        continue;
      }
      int year = date->year;
      const std::optional<std::string> omitted = cl.param("X-APPLE-OMIT-YEAR");
      if (year == kNoYearPlaceholder || marked_no_year(year, omitted, false)) year = 0;
      require_date(cl.line, date->month, date->day, year);
      // A card's dates keep their order in every copy of it.
      const std::string key =
          card.uid.empty() ? "" : card.uid + '\n' + std::to_string(&d - dates.data());
      const std::string description =
          name + (d.kind == Kind::birthday ? "'s birthday" : "'s anniversary");
      read.add({cl.line, date->month, date->day, year, description, key});
    } catch (const BadInput& bad) {
      read.unreadable(bad.line, bad.what());
    }
  }
}

// The properties a card is read from, and the structure's own; other lines are only checked.
bool kept(std::string_view head) {
  std::string_view name = head.substr(0, head.find(';'));
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    name.remove_prefix(dot + 1);
  }
  const std::string wanted = upper(std::string(name));
  static constexpr std::string_view kNames[] = {"BEGIN",
                                                "END",
                                                "FN",
                                                "N",
                                                "BDAY",
                                                "UID",
                                                "ANNIVERSARY",
                                                "X-ANNIVERSARY",
                                                "X-EVOLUTION-ANNIVERSARY",
                                                "X-MS-ANNIVERSARY",
                                                "X-KADDRESSBOOK-X-ANNIVERSARY",
                                                "X-ABDATE",
                                                "X-ABLABEL",
                                                "X-ANDROID-CUSTOM"};
  for (const std::string_view k : kNames) {
    if (wanted == k) return true;
  }
  return false;
}

// The line, kept with the card it belongs to, within the bound of one card.
const ContentLine& keep(Card& card, ContentLine cl) {
  card.bytes += cl.value.size() + cl.name.size() + cl.group.size() + kLineCost;
  for (const auto& [key, value] : cl.params) card.bytes += key.size() + value.size() + kLineCost;
  if (card.bytes > kMaxComponentBytes) {
    throw component_too_long(card.line);
  }
  return card.lines.emplace_back(std::move(cl));
}

}  // namespace

void read_vcard(InputText& in, Entries& read) {
  LogicalLines lines(in, {.keep = kept, .soft_breaks = true, .decoded = decodes_quoted_printable},
                     read.notes());
  std::optional<Card> card;
  int depth = 0;  // vCard 2.1 may nest a card (AGENT); its lines are not this card's
  for (LogicalLine logical; lines.next(logical);) {
    ContentLine line = content_line(logical);
    if (line.name == "BEGIN" && upper(line.value) == "VCARD") {
      if (depth++ == 0) {
        card.emplace();
        card->line = line.line;
      }
      continue;
    }
    if (line.name == "END" && upper(line.value) == "VCARD") {
      if (depth == 0) throw BadInput(line.line, "END:VCARD without BEGIN:VCARD");
      if (--depth == 0) card_events(*card, read);
      continue;
    }
    if (depth == 0) throw BadInput(line.line, "a line outside BEGIN:VCARD ... END:VCARD");
    if (depth > 1) continue;
    if (!line.fault.empty()) {
      read.notes().push_back({line.line, line.fault});
      if (line.name.empty()) continue;
    }
    if (logical.passed_over) continue;
    const ContentLine& cl = keep(*card, std::move(line));
    if (cl.name == "FN") {
      card->fn = cl.value;
    } else if (cl.name == "N") {
      card->n = cl.value;
    } else if (cl.name == "BDAY") {
      card->dates.push_back({Kind::birthday, &cl, cl.value});
    } else if (cl.name == "UID") {
      card->uid = cl.value;
    } else if (cl.name == "ANNIVERSARY" || cl.name == "X-ANNIVERSARY" ||
               cl.name == "X-EVOLUTION-ANNIVERSARY" || cl.name == "X-MS-ANNIVERSARY" ||
               cl.name == "X-KADDRESSBOOK-X-ANNIVERSARY") {
      card->dates.push_back({Kind::anniversary, &cl, cl.value});
    } else if (cl.name == "X-ABDATE" && !cl.group.empty()) {
      card->abdates.emplace_back(cl.group, DateLine{Kind::anniversary, &cl, cl.value});
    } else if (cl.name == "X-ABLABEL" && !cl.group.empty()) {
      card->labels[cl.group] = cl.value;
    } else if (cl.name == "X-ANDROID-CUSTOM") {
      const std::vector<std::string> f = split_structured(cl.value);
      if (f.size() >= 3 && f[0] == "vnd.android.cursor.item/contact_event" && f[2] == "1") {
        card->dates.push_back({Kind::anniversary, &cl, f[1]});
      }
    }
  }
  if (depth > 0) throw BadInput(card->line, "BEGIN:VCARD without END:VCARD");
}

}  // namespace interchange
