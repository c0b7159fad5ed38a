/*
 * Turns dates typed as text into checked month, day and year numbers, and does the calendar
 * arithmetic on dates. Parsing runs in stages: the text is cut into fields by its separators, the
 * fields become numbers, and only then are the numbers judged against the calendar, so an error
 * can name the part at fault. Weekdays and the search for a yearly date both rest on one count of
 * days from 1970-01-01. Nothing is kept between calls, and the intermediate fields are views into
 * the caller's text.
 */
#include "dates/calendar.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/quote.h"
#include "dates/month_names.h"

namespace dates {

namespace {

// February stands at its common-year length; days_in_month adds the leap day.
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::string_view, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};  // from 1970-01-01
// The error message in parse_event_date spells this limit out as text, so the two must change
// together.
constexpr int kLastYear = 32767;

// The parts of `text` between `separator`s, as they stand.
std::vector<std::string_view> split(std::string_view text, char separator) {
  // Adjacent separators give empty parts and there is always at least one part: "12//86" gives
  // "12", "" and "86". Callers rely on this to count fields, and digits refuses the empty one.
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// 1 to 5 decimal digits, no sign.
std::optional<int> digits(std::string_view part) {
  int value = 0;
  const auto [rest, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The emptiness test comes first because front() needs a character. Comparing rest with the end
  // refuses trailing characters, as in "12a", and five digits, at most 99999, always fit an int.
  if (part.empty() || part.size() > 5 || ec != std::errc() || rest != part.data() + part.size() ||
      part.front() == '-' || part.front() == '+') {
    return std::nullopt;
  }
  return value;
}

// ASCII only, so the result does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// The fields of a date as typed, before any is judged.
struct Fields {
  std::string_view month, day, year;
  bool has_year = false;
  int named_month = 0;  // 1-12 when the month was written as a word
};

// "24 Dec", "Dec 24 1986", "24 December, 1986": the words between blanks, a comma allowed
// after each.
std::optional<Fields> named_fields(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view word : split(text, ' ')) {
    // The comma goes before the emptiness test, so a comma standing alone between blanks vanishes
    // just as a repeated blank does.
    if (!word.empty() && word.back() == ',') word.remove_suffix(1);
    if (!word.empty()) words.push_back(word);
  }
  if (words.size() != 2 && words.size() != 3) return std::nullopt;
  Fields fields;
  // The first word is tried as the month before the second. With two month names, "Dec Jan", the
  // day becomes "Jan", which numbers_of then refuses.
  if (const int month = month_number(words[0]); month != 0) {
    fields = {{}, words[1], {}, false, month};
  } else if (const int later = month_number(words[1]); later != 0) {
    fields = {{}, words[0], {}, false, later};
  } else {
    return std::nullopt;
  }
  if (words.size() == 3) fields.year = words[2], fields.has_year = true;
  return fields;
}

std::optional<Fields> typed_fields(std::string_view text) {
  // A blank decides first, so "12/24 " with a trailing blank is read as words and refused, since
  // it holds only one.
  if (text.find(' ') != std::string_view::npos) return named_fields(text);
  if (text.find('-') != std::string_view::npos) {
    const auto parts = split(text, '-');
    if (parts.size() != 3) return std::nullopt;
    // Dashed dates come year first, so the parts are reordered into month, day, year.
    return Fields{parts[1], parts[2], parts[0], true};
  }
  const auto parts = split(text, '/');
  if (parts.size() == 2) return Fields{parts[0], parts[1], {}, false};
  if (parts.size() == 3) return Fields{parts[0], parts[1], parts[2], true};
  return std::nullopt;
}

// The fields' numbers, or nullopt when one of them is no number.
std::optional<TypedDate> numbers_of(const Fields& fields) {
  const std::optional<int> month =
      fields.named_month != 0 ? fields.named_month : digits(fields.month);
  const std::optional<int> day = digits(fields.day);
  // The 0 only stands in for a year not given; has_year tells it from a typed 0.
  const std::optional<int> year = fields.has_year ? digits(fields.year) : 0;
  if (!month || !day || !year) return std::nullopt;
  return TypedDate{*month, *day, *year, ""};
}

std::string two_digits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

int days_in_month(int year, int month) {
  // The 0 for an impossible month makes every day fail a range test, which is_yearly_date relies
  // on.
  if (month < 1 || month > 12) return 0;
  return month == 2 && base::is_leap_year(year) ? 29 : kMonthDays[month - 1];
}

bool is_yearly_date(int month, int day) {
  // The year 2000 has every day that any year has.
  return day >= 1 && day <= days_in_month(2000, month);
}

// Howard Hinnant's days_from_civil: exact for every year an int holds.
std::int64_t day_number(const base::Date& date) {
  // Years are counted from March, so a leap day falls at the end of its year; January and February
  // belong to the year before.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Subtracting 399 makes the division round down for negative years: -1 gives era -1 and
  // year_of_era 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t month_from_march = (date.month + 9) % 12;
  // Gives the days before the month, counted from March: April is 1 and yields 155 / 5 = 31.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01, era is 4 and day_of_era 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

std::string_view weekday_name(const base::Date& date) {
  const std::int64_t n = day_number(date) % 7;
  // The remainder is negative before 1970: 1969-12-31 is day -1, which becomes index 6, "Wed".
  return kWeekdays[static_cast<std::size_t>(n < 0 ? n + 7 : n)];
}

std::string iso_text(const base::Date& date) {
  std::string text;
  // Years of up to four digits are padded, 986 to "0986"; others are written as they are.
  if (date.year < 0 || date.year > 9999) {
    text = std::to_string(date.year);
  } else {
    text = {static_cast<char>('0' + date.year / 1000),
            static_cast<char>('0' + date.year / 100 % 10),
            static_cast<char>('0' + date.year / 10 % 10), static_cast<char>('0' + date.year % 10)};
  }
  for (const int part : {date.month, date.day}) {
    text += '-';
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

std::optional<base::Date> next_yearly_date(int month, int day, const base::Date& from) {
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  for (const int year : {from.year, from.year + 1}) {
    // The day is cut to the month's length, so a yearly 29 February falls on the 28th in common
    // years. A date equal to `from` counts as the next one.
    const base::Date date{year, month, std::min(day, days_in_month(year, month))};
    if (day_number(date) >= day_number(from)) return date;
  }
  return std::nullopt;  // not reached: next year's date is always later
}

int month_number(std::string_view word) {
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    const std::string_view name = kMonthNames[m];
    if (same_letters(word, name) || same_letters(word, name.substr(0, 3)) ||
        (m == 8 && same_letters(word, "Sept"))) {
      return static_cast<int>(m) + 1;
    }
  }
  return 0;
}

std::size_t date_word_count(const std::vector<std::string>& words) {
  if (words.size() < 2) return words.size();
  std::string_view second = words[1];
  // Lets "Dec 24, 1986" count as three words; digits would refuse "24,".
  if (!second.empty() && second.back() == ',') second.remove_suffix(1);
  const bool named = (month_number(words[0]) != 0 && digits(second)) ||
                     (digits(words[0]) && month_number(second) != 0);
  if (!named) return 1;
  // A number after the day and month is their year, however short, so that a short year is
  // refused rather than taken into the description.
  return words.size() >= 3 && digits(words[2]) ? 3 : 2;
}

TypedDate parse_event_date(std::string_view text, bool year_as_is) {
  const std::optional<Fields> fields = typed_fields(text);
  const std::optional<TypedDate> numbers = fields ? numbers_of(*fields) : std::nullopt;
  TypedDate date = numbers.value_or(TypedDate{});
  const bool has_year = numbers && fields->has_year;
  const std::string quoted = "'" + base::quoted(text) + "'";
  if (!numbers) {
    // The tests run in order and the first failure is reported; an empty error means the date is
    // accepted. The month is checked before the day because the day's limit depends on it.
    date.error = "the date " + quoted +
                 " is not MM/DD, MM/DD/YYYY, YYYY-MM-DD or a day and a month name (24 Dec 1986)";
  } else if (has_year && fields->year.size() <= 2 && !year_as_is) {
    date.error = "the date " + quoted + " has a " + (fields->year.size() == 1 ? "one" : "two") +
                 "-digit year: write the year in full: 19" + two_digits(date.year) + " or 20" +
                 two_digits(date.year) + " (--year-as-is takes it as the year " +
                 std::to_string(date.year) + ")";
  } else if (date.month < 1 || date.month > 12) {
    date.error = "the date " + quoted + " has no month " + std::to_string(date.month) +
                 " (the months are 1 to 12)";
  } else if (has_year && (date.year < 1 || date.year > kLastYear)) {
    date.error = "the date " + quoted + " has the year " + std::to_string(date.year) +
                 " (the years are 1 to 32767)";
  } else if (const int last = days_in_month(has_year ? date.year : 2000, date.month);
             date.day < 1 || date.day > last) {
    date.error = "the date " + quoted + " has no day " + std::to_string(date.day) +
                 " (its month has days 1 to " + std::to_string(last) + ")";
  }
  return date;
}

}  // namespace dates
