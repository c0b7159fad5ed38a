// kalendro-ical.so: the only code that calls libical. Reading, it is handed one event at a
// time, as the lines the program's reader kept of it (which has checked that BEGIN and END pair
// up, as libical would mend them and say so on standard error), and feeds them to libical's
// parser, so that libical never holds more than that event. Writing, it lets libical build
// each event but writes DTSTART itself: libical writes no date past the year 3000. It also lends
// ICU's transliteration to text the event file's character set cannot hold.
#include <libical/ical.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/quote.h"
#include "interchange/ical_module.h"
#include "interchange/unfold.h"
#include "interchange/year_marker.h"

namespace {

struct Owner {
  kalendro_ical_event event{};
  std::deque<std::string> strings;  // a deque never moves what the event points into

  const char* keep(std::string s) { return strings.emplace_back(std::move(s)).c_str(); }
};

struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParserFree {
  void operator()(icalparser* p) const { icalparser_free(p); }
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view value_of(std::string_view line) {
  const std::size_t colon = interchange::colon_of(line);
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// What the event being read looks like as written.
struct Written {
  int line = 0;
  bool summary_seen = false;
  std::size_t summary_blanks = 0;     // those the first SUMMARY's value starts with
  int start_line = 0, rule_line = 0;  // of the first DTSTART and RRULE
  std::string rule;                   // the first RRULE's value as written
};

// FREQ=... of a rule as written, upper case; "" when it has none.
std::string frequency_of(std::string_view rule) {
  const std::string text = upper(rule);
  const std::size_t at = text.find("FREQ=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + 5;
  return text.substr(from, text.find(';', from) - from);
}

int one_of(const short* list) {
  if (list[0] == ICAL_RECURRENCE_ARRAY_MAX) return 0;
  return list[1] == ICAL_RECURRENCE_ARRAY_MAX ? list[0] : KALENDRO_ICAL_SEVERAL;
}

bool empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

bool has_x(icalcomponent* ev, std::string_view name) {
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
    const char* x = icalproperty_get_x_name(p);
    if (x && name == x) return true;
  }
  return false;
}

// Nextcloud's birthday calendar writes an unknown year as 1970 (1972 for February 29) and
// says so in this property.
bool nextcloud_unknown_year(icalcomponent* ev) {
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
    const char* x = icalproperty_get_x_name(p);
    const char* value = icalproperty_get_x(p);
    if (x && std::string_view(x) == "X-NEXTCLOUD-BC-UNKNOWN-YEAR" && value &&
        std::string_view(value) != "0") {
      return true;
    }
  }
  return false;
}

// DTSTART's X-APPLE-OMIT-YEAR, the year it names.
std::optional<std::string_view> omitted_year(icalproperty* start) {
  for (icalparameter* p = icalproperty_get_first_parameter(start, ICAL_X_PARAMETER); p;
       p = icalproperty_get_next_parameter(start, ICAL_X_PARAMETER)) {
    const char* x = icalparameter_get_xname(p);
    if (x && std::string_view(x) == "X-APPLE-OMIT-YEAR") {
      const char* value = icalparameter_get_xvalue(p);
      return std::string_view(value ? value : "");
    }
  }
  return std::nullopt;
}

kalendro_ical_event event_of(icalcomponent* ev, const Written& written, bool own, Owner& owner) {
  kalendro_ical_event e{};
  e.line = written.line;
  e.start_line = written.start_line;
  e.rule_line = written.rule_line;
  e.own = own;
  // libical drops a line it cannot read and leaves a note; one about the two lines that make
  // the date matters, others (an empty SUMMARY) cost nothing.
  for (icalproperty* err = icalcomponent_get_first_property(ev, ICAL_XLICERROR_PROPERTY); err;
       err = icalcomponent_get_next_property(ev, ICAL_XLICERROR_PROPERTY)) {
    const char* note = icalproperty_get_xlicerror(err);
    const std::string_view what = note ? note : "";
    const bool rule = what.find("RRULE") != std::string_view::npos;
    if (rule && !frequency_of(written.rule).empty() && frequency_of(written.rule) != "YEARLY") {
      e.has_rule = 1;  // unreadable, but plainly not yearly: skipped like any such event
      continue;
    }
    if (rule || what.find("DTSTART") != std::string_view::npos) {
      e.fault = owner.keep(std::string(what.substr(0, what.find(". "))));
      e.fault_line = rule ? written.rule_line : written.start_line;
      if (e.fault_line == 0) e.fault_line = written.line;
      break;
    }
  }
  if (icalproperty* rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    e.has_rule = 1;
    e.yearly = rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval == 1 && empty(rule.by_day) &&
               empty(rule.by_year_day) && empty(rule.by_week_no) && empty(rule.by_set_pos);
    e.by_month = one_of(rule.by_month);
    e.by_month_day = one_of(rule.by_month_day);
    if (rule.rscale != nullptr) e.rscale = owner.keep(rule.rscale);
    e.count = rule.count;
    if (!icaltime_is_null_time(rule.until)) {
      e.has_until = 1;
      e.until_year = rule.until.year;
      e.until_month = rule.until.month;
      e.until_day = rule.until.day;
    }
  }
  std::optional<std::string_view> apple;
  if (icalproperty* start = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY)) {
    const icaltimetype t = icalproperty_get_dtstart(start);
    e.has_start = 1;
    e.start_read = !icaltime_is_null_time(t);
    e.year = t.year;
    e.month = t.month;
    e.day = t.day;
    apple = omitted_year(start);
  }
  e.no_year = interchange::marked_no_year(e.year, apple, has_x(ev, "X-KALENDRO-NO-YEAR"));
  e.no_year = e.no_year || nextcloud_unknown_year(ev);
  if (const char* summary = icalcomponent_get_summary(ev)) {
    // libical drops the blanks a value starts with, which a description may have.
    std::string text = summary;
    if (!text.starts_with(' ')) text.insert(0, written.summary_blanks, ' ');
    e.summary = owner.keep(std::move(text));
  }
  if (const char* uid = icalcomponent_get_uid(ev)) e.uid = owner.keep(uid);
  e.cancelled = icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED;
  for (icalproperty* ex = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); ex;
       ex = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
    ++e.exdates;  // libical holds one date per property, splitting "EXDATE:a,b" in two
  }
  e.recurrence_id = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr;
  return e;
}

Written written_of(const kalendro_ical_line* lines, size_t count) {
  Written w;
  w.line = count > 0 ? lines[0].line : 1;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view text(lines[i].text, lines[i].size);
    const std::string name = upper(text.substr(0, text.find_first_of(";:")));
    const std::string_view value = value_of(text);
    if (name == "SUMMARY" && !w.summary_seen) {
      w.summary_seen = true;
      w.summary_blanks = std::min(value.find_first_not_of(' '), value.size());
    } else if (name == "DTSTART" && w.start_line == 0) {
      w.start_line = lines[i].line;
    } else if (name == "RRULE" && w.rule_line == 0) {
      w.rule_line = lines[i].line;
      w.rule = value;
    }
  }
  return w;
}

kalendro_ical_event* parse_event(const kalendro_ical_line* lines, size_t count, int own) noexcept {
  try {
    icalerror_set_errors_are_fatal(0);
    std::unique_ptr<Owner> owner(new Owner);
    const std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
    if (!parser) return nullptr;
    Component event;
    for (size_t i = 0; i < count && !event; ++i) {
      // The parser copies what it keeps of the line.
      event.reset(icalparser_add_line(parser.get(), const_cast<char*>(lines[i].text)));
    }
    if (!event) event.reset(icalparser_clean(parser.get()));
    const Written written = written_of(lines, count);
    if (event) {
      owner->event = event_of(event.get(), written, own != 0, *owner);
    } else {
      owner->event.line = written.line;
    }
    owner->event.owner = owner.get();
    return &owner.release()->event;
  } catch (...) {  // out of memory: nothing may cross into C
    return nullptr;
  }
}

void free_event(kalendro_ical_event* event) {
  if (event != nullptr) delete static_cast<Owner*>(event->owner);
}

char* calendar_text() {
  const Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Kalendro//Kalendro//EN"));
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  return icalcomponent_as_ical_string_r(cal.get());
}

icalcomponent* alarm(const kalendro_ical_out& e) {
  icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
  icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  icaltriggertype trigger{};
  trigger.time = icaltime_null_time();
  trigger.duration = icaldurationtype_from_int(static_cast<int>(e.alarm_seconds));
  icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
  // A display alarm must say something; libical reads no empty text back.
  const char* says = e.summary != nullptr && *e.summary != '\0' ? e.summary : "Reminder";
  icalcomponent_add_property(alarm, icalproperty_new_description(says));
  return alarm;
}

char* event_text(const kalendro_ical_out* e) {
  const Component ev(icalcomponent_new(ICAL_VEVENT_COMPONENT));
  icalcomponent_add_property(ev.get(), icalproperty_new_uid(e->uid));
  icalcomponent_add_property(
      ev.get(), icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                    static_cast<time_t>(e->stamp), 0, icaltimezone_get_utc_timezone())));
  icalrecurrencetype rule;
  icalrecurrencetype_clear(&rule);
  rule.freq = ICAL_YEARLY_RECURRENCE;
  if (e->last_of_february) {
    rule.by_month[0] = 2;
    rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
    rule.by_month_day[0] = -1;
    rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  icalcomponent_add_property(ev.get(), icalproperty_new_rrule(rule));
  // libical refuses to read back an empty SUMMARY; an event without one reads as blank.
  if (e->summary != nullptr && *e->summary != '\0') {
    icalcomponent_add_property(ev.get(), icalproperty_new_summary(e->summary));
  }
  icalcomponent_add_property(ev.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  if (e->no_year) {
    icalproperty* mark = icalproperty_new_x("TRUE");
    icalproperty_set_x_name(mark, "X-KALENDRO-NO-YEAR");
    icalcomponent_add_property(ev.get(), mark);
  }
  if (e->place > 0) {
    icalproperty* place = icalproperty_new_x(std::to_string(e->place).c_str());
    icalproperty_set_x_name(place, "X-KALENDRO-PLACE");
    icalcomponent_add_property(ev.get(), place);
  }
  if (e->has_alarm) icalcomponent_add_component(ev.get(), alarm(*e));
  char* text = icalcomponent_as_ical_string_r(ev.get());
  if (text == nullptr) return nullptr;
  char start[96];
  const int length =
      e->no_year ? std::snprintf(start, sizeof start,
                                 "DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=%04d:%04d%02d%02d\r\n",
                                 e->year, e->year, e->month, e->day)
                 : std::snprintf(start, sizeof start, "DTSTART;VALUE=DATE:%04d%02d%02d\r\n",
                                 e->year, e->month, e->day);
  // DTSTART goes where libical would put it, after DTSTAMP, which is never folded: into
  // libical's own buffer, grown (in place where it has the room) and the rest moved down,
  // so that the text is handed on without a copy.
  const char* stamp = std::strstr(text, "\r\nDTSTAMP:");
  const char* after = stamp ? std::strstr(stamp + 2, "\r\n") : nullptr;
  if (after == nullptr) {
    std::free(text);
    return nullptr;
  }
  const std::size_t head = static_cast<std::size_t>(after + 2 - text);
  const std::size_t size = std::strlen(text);
  char* grown = static_cast<char*>(std::realloc(text, size + static_cast<std::size_t>(length) + 1));
  if (grown == nullptr) {
    std::free(text);
    return nullptr;
  }
  std::memmove(grown + head + length, grown + head, size - head + 1);
  std::memcpy(grown + head, start, static_cast<std::size_t>(length));
  return grown;
}

// Every text the module hands out comes from malloc: libical's buffers (the module gives it
// no allocator of its own) and strdup's.
void free_text(char* text) { std::free(text); }

bool has_case(const icu::UnicodeString& text) {
  for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
    if (u_hasBinaryProperty(text.char32At(at), UCHAR_CASED)) return true;
  }
  return false;
}

// Pinyin, Hangul's and Arabic's Latin forms are all small letters; a name starts each word
// with a capital.
void capitalise_words(std::string& text) {
  bool in_word = false;
  for (char& c : text) {
    const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '\'';
    if (letter && !in_word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    in_word = letter;
  }
}

// ICU's allocations that failed. A transform it cannot build for want of memory (a script's
// own, made when first met) leaves that script's text as it is without a word, which would
// come out as "?": counted here, such a call fails instead.
std::atomic<unsigned> icu_failures{0};

void* U_CALLCONV icu_alloc(const void*, size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr && size > 0) ++icu_failures;
  return p;
}
void* U_CALLCONV icu_realloc(const void*, void* memory, size_t size) {
  void* p = std::realloc(memory, size);
  if (p == nullptr && size > 0) ++icu_failures;
  return p;
}
void U_CALLCONV icu_free(const void*, void* memory) { std::free(memory); }

// Whether ICU's memory ran out since it was made.
class IcuMemory {
 public:
  bool ran_out() const { return icu_failures.load() != before_; }

 private:
  unsigned before_ = icu_failures.load();
};

// `write` turns the text into Latin letters in place; false when it could not.
template <typename Write>
char* transliterated(const char* text, size_t size, const Write& write) noexcept {
  try {
    const IcuMemory memory;
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text, static_cast<int32_t>(size)));
    const bool cased = has_case(unicode);
    if (!write(unicode) || memory.ran_out()) return nullptr;
    std::string out;
    unicode.toUTF8String(out);
    if (!cased) capitalise_words(out);
    return strdup(out.c_str());
  } catch (...) {
    return nullptr;
  }
}

char* latin(const char* text, size_t size) noexcept {
  static const icu::Transliterator* const to_latin = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Transliterator* made =
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return transliterated(text, size, [](icu::UnicodeString& unicode) {
    if (to_latin == nullptr) return false;
    to_latin->transliterate(unicode);
    return true;
  });
}

// Latin-ASCII's rules as ICU's data holds them, without their filter and the NFD and NFC
// steps that open them and close them: a "::" step is built through ICU's registry of every
// transliterator, some 140 million instructions, where the rules alone cost a few million.
// The caller hands only Latin text, so the filter is moot; the steps are done here.
class LatinAscii final {
 public:
  LatinAscii() {
    UErrorCode status = U_ZERO_ERROR;
    nfd_ = icu::Normalizer2::getNFDInstance(status);
    nfc_ = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return;
    icu::UnicodeString rules = stored_rules();
    if (rules.isEmpty()) return;
    UParseError where;
    rules_.reset(
        icu::Transliterator::createFromRules("Latin-ASCII", rules, UTRANS_FORWARD, where, status));
    if (U_FAILURE(status)) rules_.reset();
  }
  const icu::Transliterator* rules() const { return rules_.get(); }
  bool apply(icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    text = nfd_->normalize(text, status);
    rules_->transliterate(text);
    text = nfc_->normalize(text, status);
    return U_SUCCESS(status);
  }

 private:
  static icu::UnicodeString stored_rules() {
    UErrorCode status = U_ZERO_ERROR;
    const auto close = [](UResourceBundle* b) { ures_close(b); };
    using Bundle = std::unique_ptr<UResourceBundle, decltype(close)>;
    const Bundle root(ures_openDirect(U_ICUDATA_NAME "-translit", "root", &status), close);
    const Bundle ids(ures_getByKey(root.get(), "RuleBasedTransliteratorIDs", nullptr, &status),
                     close);
    const Bundle id(ures_getByKey(ids.get(), "Latin-ASCII", nullptr, &status), close);
    const Bundle file(ures_getByKey(id.get(), "file", nullptr, &status), close);
    int32_t length = 0;
    const UChar* text = ures_getStringByKey(file.get(), "resource", &length, &status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString rules(text, length);
    // A "::" step is a statement of its own: first, or after the ';' that ends the one before
    // (the data keeps no comments or line ends). Elsewhere "::" is quoted text of a rule.
    for (int32_t at = 0; (at = rules.indexOf(u"::", at)) >= 0;) {
      int32_t before = at;
      while (before > 0 && u_isWhitespace(rules.char32At(before - 1))) --before;
      const bool statement = before == 0 || rules[before - 1] == u';';
      const int32_t end = rules.indexOf(u';', at);
      if (!statement || end < 0) {
        at += 2;
        continue;
      }
      rules.remove(at, end + 1 - at);
    }
    return rules;
  }

  const icu::Normalizer2* nfd_ = nullptr;
  const icu::Normalizer2* nfc_ = nullptr;
  std::unique_ptr<icu::Transliterator> rules_;
};

char* latin_ascii(const char* text, size_t size) noexcept {
  static const LatinAscii* const by = [] { return new (std::nothrow) LatinAscii; }();
  if (by == nullptr || by->rules() == nullptr) return latin(text, size);
  return transliterated(text, size, [](icu::UnicodeString& unicode) { return by->apply(unicode); });
}

char* composed(const char* text, size_t size) noexcept {
  try {
    const IcuMemory memory;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return nullptr;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(text, static_cast<int32_t>(size)), sink, nullptr,
                       status);
    if (U_FAILURE(status) || memory.ran_out()) return nullptr;
    return strdup(out.c_str());
  } catch (...) {
    return nullptr;
  }
}

constexpr kalendro_ical_calls kCalls = {
    KALENDRO_ICAL_VERSION, parse_event, free_event, calendar_text, event_text, free_text, latin,
    latin_ascii,           composed};

}  // namespace

extern "C" __attribute__((visibility("default"))) const kalendro_ical_calls* kalendro_ical() {
  // Before ICU's first allocation, or ICU keeps its own (and the counting is lost).
  static const bool counted = [] {
    UErrorCode status = U_ZERO_ERROR;
    u_setMemoryFunctions(nullptr, icu_alloc, icu_realloc, icu_free, &status);
    return U_SUCCESS(status);
  }();
  static_cast<void>(counted);
  return &kCalls;
}
