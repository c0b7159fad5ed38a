// Birthdays, anniversaries and the other dates of vCards. The dates come as BDAY, ANNIVERSARY
// and the names other programs give it (X-ANNIVERSARY, Evolution's, Outlook's, Outlook
// Express's, KDE's) in every form contact programs write (1985-04-12, 19850412, --0412,
// --04-12, date-times), as Apple's X-ABDATE with the X-ABLABEL of its group, and as Android's
// X-ANDROID-CUSTOM contact events of every type. A date is "NAME's birthday", "NAME's
// anniversary", "NAME's LABEL" with the label as written (Apple's "_$!<Other>!$_" as the word
// inside), or "NAME's date" without one; a card gives one event per date and meaning however
// many properties say it. A year of 1604 or an X-APPLE-OMIT-YEAR parameter means the year is
// not known. Read a card at a time, keeping of each only the lines it is read from.
#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <optional>

#include "base/quote.h"
#include "interchange/content_lines.h"
#include "interchange/export.h"
#include "interchange/readers.h"
#include "interchange/text.h"

namespace interchange {

namespace {

struct DateLine {
  std::string meaning;  // "birthday", "anniversary", a label of the user's own, or "date"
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
  std::vector<std::pair<std::string, DateLine>> abdates;  // group ("" for none) -> X-ABDATE
  int too_long_line = 0;  // the first line past a limit, which costs the card
  std::string too_long;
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

// A label as its program shows it: Apple's own, "_$!<Other>!$_", as the word in lower case,
// like the meanings Kalendro names itself; the user's own as written.
std::string meaning_of_label(std::string_view label) {
  std::string text = unescape_text(label);
  const std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return "date";
  text = text.substr(a, text.find_last_not_of(" \t") - a + 1);
  if (text.size() > 10 && text.starts_with("_$!<") && text.ends_with(">!$_")) {
    text = text.substr(4, text.size() - 8);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Android's contact event types: 0 custom (its label follows), 1 anniversary, 2 other,
// 3 birthday.
std::string android_meaning(const std::vector<std::string>& fields) {
  const std::string type = fields.size() > 2 ? fields[2] : "";
  if (type == "1") return "anniversary";
  if (type == "2") return "other";
  if (type == "3") return "birthday";
  if (type == "0" && fields.size() > 3) return meaning_of_label(fields[3]);
  return "date";
}

struct CardDate {
  Date date;
  const std::string* meaning;
};

// The card's dates that give events, each date and meaning once: a date said twice, as Apple's
// labelled X-ABDATE and X-ANNIVERSARY do, is one event, the copy with a year kept over one
// without.
std::vector<CardDate> dates_of(const std::vector<DateLine>& dates, bool named, Entries& read) {
  std::vector<CardDate> kept;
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
      std::optional<Date> date = parse_date(cl.line, d.value);
      if (!date || !named) {
        ++read.skipped();
        continue;
      }
      const std::optional<std::string> omitted = cl.param("X-APPLE-OMIT-YEAR");
      if (date->year == kNoYearPlaceholder || marked_no_year(date->year, omitted, false)) {
        date->year = 0;
      }
      require_date(cl.line, date->month, date->day, date->year);
      const auto same = std::find_if(kept.begin(), kept.end(), [&](const CardDate& k) {
        return k.date.month == date->month && k.date.day == date->day &&
               (k.date.year == date->year || k.date.year == 0 || date->year == 0) &&
               equal_nocase(*k.meaning, d.meaning);
      });
      if (same == kept.end()) {
        kept.push_back({*date, &d.meaning});
      } else if (same->date.year == 0) {
        same->date.year = date->year;
      }
    } catch (const BadInput& bad) {
      read.unreadable(bad.line, bad.what());
    }
  }
  return kept;
}

void card_events(const Card& card, Entries& read) {
  std::vector<DateLine> dates = card.dates;
  for (const auto& [group, date] : card.abdates) {
    const auto label = group.empty() ? card.labels.end() : card.labels.find(group);
    dates.push_back(date);
    dates.back().meaning = label == card.labels.end() ? "date" : meaning_of_label(label->second);
  }
  if (dates.empty()) return;
  const std::string name = name_of(card);
  const std::vector<CardDate> kept = dates_of(dates, !name.empty(), read);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const CardDate& d = kept[i];
    // A card's dates keep their order in every copy of it.
    const std::string key = card.uid.empty() ? "" : card.uid + '\n' + std::to_string(i);
    const std::string description = name + "'s " + *d.meaning;
    read.add({card.line, d.date.month, d.date.day, d.date.year, description, key});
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
                                                "VERSION",
                                                "FN",
                                                "N",
                                                "BDAY",
                                                "UID",
                                                "ANNIVERSARY",
                                                "X-ANNIVERSARY",
                                                "X-EVOLUTION-ANNIVERSARY",
                                                "X-MS-ANNIVERSARY",
                                                "X-KADDRESSBOOK-X-ANNIVERSARY",
                                                "X-WAB-WEDDING_ANNIVERSARY",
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
  bool version_21 = false;
  bool windows_1252 = false;  // noted once for the input
  for (LogicalLine logical; lines.next(logical);) {
    ContentLine line = content_line(logical);
    // vCard 2.1 from Windows programs and older phones is in the ANSI code page unless
    // it says otherwise; later versions are UTF-8 throughout.
    if (version_21 && line.fault == "invalid UTF-8" && !line.param("CHARSET")) {
      ContentLine ansi = content_line(logical, "WINDOWS-1252");
      if (ansi.fault.empty()) {
        line = std::move(ansi);
        if (!windows_1252) {
          read.notes().push_back({line.line,
                                  "vCard 2.1 text that is not UTF-8 and names no "
                                  "character set: read as Windows-1252",
                                  false});
        }
        windows_1252 = true;
      }
    }
    if (line.name == "BEGIN" && upper(line.value) == "VCARD") {
      if (depth++ == 0) {
        card.emplace();
        card->line = line.line;
        version_21 = false;
      }
      continue;
    }
    if (line.name == "END" && upper(line.value) == "VCARD") {
      if (depth == 0) throw BadInput(line.line, "END:VCARD without BEGIN:VCARD");
      if (--depth == 0) {
        if (card->too_long.empty()) {
          card_events(*card, read);
        } else {
          read.unreadable(card->too_long_line, card->too_long + "; its card is left out");
        }
      }
      continue;
    }
    if (depth == 0) throw BadInput(line.line, "a line outside BEGIN:VCARD ... END:VCARD");
    if (depth > 1) continue;
    if (!logical.too_long.empty()) {
      if (card->too_long.empty()) {
        card->too_long_line = logical.line;
        card->too_long = logical.too_long;
      }
      continue;
    }
    if (!line.fault.empty()) {
      read.notes().push_back({line.line, line.fault});
      if (line.name.empty()) continue;
    }
    if (logical.passed_over) continue;
    if (line.name == "VERSION") {
      version_21 = line.value == "2.1";
      continue;
    }
    const ContentLine& cl = keep(*card, std::move(line));
    if (cl.name == "FN") {
      card->fn = cl.value;
    } else if (cl.name == "N") {
      card->n = cl.value;
    } else if (cl.name == "BDAY") {
      card->dates.push_back({"birthday", &cl, cl.value});
    } else if (cl.name == "UID") {
      card->uid = cl.value;
    } else if (cl.name == "ANNIVERSARY" || cl.name == "X-ANNIVERSARY" ||
               cl.name == "X-EVOLUTION-ANNIVERSARY" || cl.name == "X-MS-ANNIVERSARY" ||
               cl.name == "X-KADDRESSBOOK-X-ANNIVERSARY" ||
               cl.name == "X-WAB-WEDDING_ANNIVERSARY") {
      card->dates.push_back({"anniversary", &cl, cl.value});
    } else if (cl.name == "X-ABDATE") {
      card->abdates.emplace_back(cl.group, DateLine{"", &cl, cl.value});
    } else if (cl.name == "X-ABLABEL" && !cl.group.empty()) {
      card->labels[cl.group] = cl.value;
    } else if (cl.name == "X-ANDROID-CUSTOM") {
      const std::vector<std::string> f = split_structured(cl.value);
      if (f.size() >= 2 && f[0] == "vnd.android.cursor.item/contact_event") {
        card->dates.push_back({android_meaning(f), &cl, f[1]});
      }
    }
  }
  if (depth > 0) throw BadInput(card->line, "BEGIN:VCARD without END:VCARD");
}

}  // namespace interchange
