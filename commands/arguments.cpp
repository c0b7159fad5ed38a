#include "commands/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/quote.h"
#include "commands/calendar.h"

namespace commands {

namespace {

constexpr int kMaxDays = 366;

Invocation usage_error(std::string topic, std::string error) {
  Invocation invocation;
  invocation.command = Command::usage_error;
  invocation.topic = std::move(topic);
  invocation.error = std::move(error);
  return invocation;
}

// getopt_long's complaint in our words. It is told to stay quiet (opterr = 0).
std::string option_error(int result, char** argv) {
  const std::string_view given = argv[optind - 1];
  const std::string letter = base::quoted(std::string(1, static_cast<char>(optopt)));
  if (result == ':') {
    if (optopt != 0 && !given.starts_with("--")) return "option '-" + letter + "' needs a value";
    return "option '" + base::quoted(given) + "' needs a value";
  }
  if (optopt != 0 && !given.starts_with("--")) return "unknown option '-" + letter + "'";
  const std::string name = base::quoted(given.substr(0, given.find('=')));
  if (optopt != 0) return "option '" + name + "' takes no value";
  return "unknown option '" + name + "'";
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string take_format(std::string_view value, ListFormat& format) {
  if (value == "text") {
    format = ListFormat::text;
  } else if (value == "tsv") {
    format = ListFormat::tsv;
  } else if (value == "json") {
    format = ListFormat::json;
  } else {
    return "--format takes text, tsv or json, not '" + base::quoted(value) + "'";
  }
  return "";
}

std::string take_date(std::string_view value, std::optional<base::Date>& from) {
  const TypedDate date = parse_event_date(value);
  if (!date.error.empty() || value.find('-') == std::string_view::npos) {
    return "--date takes a date as YYYY-MM-DD, not '" + base::quoted(value) + "'";
  }
  from = base::Date{date.year, date.month, date.day};
  return "";
}

std::string take_days(std::string_view value, int& days) {
  const auto number = whole_number(value);
  if (!number || *number < 0 || *number > kMaxDays) {
    return "--days takes a whole number from 0 to 366, not '" + base::quoted(value) + "'";
  }
  days = static_cast<int>(*number);
  return "";
}

// An alarm's offset from the start of the event's day: a sign, a whole number and a unit of
// minutes, hours, days or weeks ("9h", "-15h", "-1d"), at most a year either way.
std::optional<long> alarm_offset(std::string_view text) {
  const bool before = text.starts_with('-');
  if (before || text.starts_with('+')) text.remove_prefix(1);
  if (text.size() < 2 || text.front() == '+' || text.front() == '-') return std::nullopt;
  static constexpr std::pair<char, long> kUnits[] = {
      {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 7 * 86400}};
  const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                 [&](const auto& u) { return u.first == text.back(); });
  if (unit == std::end(kUnits)) return std::nullopt;
  const auto count = whole_number(text.substr(0, text.size() - 1));
  if (!count || *count > 366L * 86400 / unit->second) return std::nullopt;
  const long seconds = static_cast<long>(*count) * unit->second;
  return before ? -seconds : seconds;
}

struct Option {
  const char* name;
  int has_arg;
  int key;
};

// Runs getopt_long over one command's arguments (argv[0] is the command's name) and hands
// each option to `take`, which returns an error text or "". The operands are left in
// `operands`. "-h" and "--help" turn the invocation into that command's help.
template <typename Take>
std::optional<Invocation> command_options(const std::string& name, int argc, char** argv,
                                          std::vector<Option> options,
                                          std::vector<std::string>& operands, Take take) {
  std::string short_options = ":h";
  std::vector<struct option> long_options;
  long_options.push_back({"help", no_argument, nullptr, 'h'});
  for (const Option& o : options) {
    long_options.push_back({o.name, o.has_arg, nullptr, o.key});
    if (o.key < 256) {
      short_options += static_cast<char>(o.key);
      if (o.has_arg == required_argument) short_options += ':';
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  optind = 0;  // glibc: start afresh on a new argument vector
  for (;;) {
    const int key = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
    if (key == -1) break;
    if (key == 'h') {
      Invocation help;
      help.command = Command::help;
      help.topic = name;
      return help;
    }
    if (key == '?' || key == ':') return usage_error(name, option_error(key, argv));
    if (std::string error = take(key, optarg ? std::string_view(optarg) : ""); !error.empty()) {
      return usage_error(name, error);
    }
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
  return std::nullopt;
}

std::string operand_count_error(std::size_t given, std::size_t wanted) {
  if (given < wanted) return "too few arguments";
  return "too many arguments";
}

Invocation parse_command(Invocation invocation, int argc, char** argv) {
  const std::string name = argv[0];
  std::vector<std::string> operands;
  std::optional<Invocation> stop;
  enum : int {
    kDays = 'd',
    kDate = 256,
    kYearAsIs = 257,
    kAlarm = 258,
    kNearest = 259,
    kStrict = 260,
    kMatch = 'm',
    kFormat = 'f',
    kYes = 'y',
    kOutput = 'o',
    kDryRun = 'n',
    kTest = 261,
    kCheck = 262
  };
  if (name == "upcoming" || name == "notify") {
    const bool notify = name == "notify";
    invocation.command = notify ? Command::notify : Command::upcoming;
    if (notify) invocation.days = 1;
    std::vector<Option> options = {{"days", required_argument, kDays},
                                   {"date", required_argument, kDate}};
    if (!notify) options.push_back({"format", required_argument, kFormat});
    if (notify) options.push_back({"test", no_argument, kTest});
    stop = command_options(name, argc, argv, options, operands,
                           [&](int key, std::string_view value) -> std::string {
                             if (key == kDays) return take_days(value, invocation.days);
                             if (key == kDate) return take_date(value, invocation.from);
                             if (key == kTest) {
                               invocation.test = true;
                               return "";
                             }
                             return take_format(value, invocation.format);
                           });
    if (!stop && !operands.empty())
      stop = usage_error(name, operand_count_error(operands.size(), 0));
  } else if (name == "list") {
    invocation.command = Command::list;
    stop = command_options(
        name, argc, argv,
        {{"format", required_argument, kFormat}, {"date", required_argument, kDate}}, operands,
        [&](int key, std::string_view value) -> std::string {
          if (key == kDate) return take_date(value, invocation.from);
          return take_format(value, invocation.format);
        });
    if (!stop && !operands.empty())
      stop = usage_error(name, operand_count_error(operands.size(), 0));
  } else if (name == "add") {
    invocation.command = Command::add;
    stop = command_options(
        name, argc, argv,
        {{"year-as-is", no_argument, kYearAsIs}, {"nearest", no_argument, kNearest}}, operands,
        [&](int key, std::string_view) {
          (key == kNearest ? invocation.nearest : invocation.year_as_is) = true;
          return std::string();
        });
    const std::size_t date_words = date_word_count(operands);
    if (!stop && operands.size() < date_words + 1)
      stop = usage_error(name, operand_count_error(operands.size(), date_words + 1));
    if (!stop) {
      for (std::size_t i = 0; i < operands.size(); ++i) {
        std::string& part = i < date_words ? invocation.date : invocation.description;
        if (i != 0 && i != date_words) part += ' ';
        part += operands[i];
      }
    }
  } else if (name == "delete") {
    invocation.command = Command::delete_event;
    stop = command_options(name, argc, argv,
                           {{"yes", no_argument, kYes}, {"match", required_argument, kMatch}},
                           operands, [&](int key, std::string_view value) -> std::string {
                             if (key == kYes) {
                               invocation.yes = true;
                             } else if (value.empty()) {
                               return "--match takes a text to look for";
                             } else {
                               invocation.match = value;
                             }
                             return "";
                           });
    if (!stop && !invocation.match.empty() && !operands.empty())
      stop = usage_error(name, "give an event number or --match TEXT, not both");
    if (!stop && invocation.match.empty() && operands.size() != 1)
      stop = usage_error(name, operand_count_error(operands.size(), 1));
    if (!stop && invocation.match.empty()) {
      const auto number = whole_number(operands[0]);
      if (!number)
        return usage_error(name, "'" + base::quoted(operands[0]) + "' is not an event number");
      invocation.number = *number;
    }
  } else if (name == "export") {
    invocation.command = Command::export_events;
    stop = command_options(
        name, argc, argv,
        {{"format", required_argument, kFormat},
         {"output", required_argument, kOutput},
         {"alarm", required_argument, kAlarm}},
        operands, [&](int key, std::string_view value) -> std::string {
          if (key == kOutput) {
            if (value.empty()) return "--output takes a file name";
            invocation.output = value;
          } else if (key == kAlarm) {
            invocation.alarm_seconds = alarm_offset(value);
            if (!invocation.alarm_seconds) {
              return std::string("--alarm takes an offset such as 9h, -15h or -1d, not '")
                  .append(base::quoted(value))
                  .append("'");
            }
          } else if (value == "ics") {
            invocation.export_format = ExportFormat::ics;
          } else if (value == "csv") {
            invocation.export_format = ExportFormat::csv;
          } else if (value == "json") {
            invocation.export_format = ExportFormat::json;
          } else if (value == "vdir") {
            invocation.export_format = ExportFormat::vdir;
          } else {
            return std::string("--format takes ics, csv, json or vdir, not '")
                .append(base::quoted(value))
                .append("'");
          }
          return "";
        });
    if (!stop && !operands.empty())
      stop = usage_error(name, operand_count_error(operands.size(), 0));
    if (!stop && invocation.export_format == ExportFormat::vdir && invocation.output.empty())
      stop = usage_error(name, "--format vdir needs --output DIR");
    if (!stop && invocation.alarm_seconds && invocation.export_format != ExportFormat::ics &&
        invocation.export_format != ExportFormat::vdir)
      stop = usage_error(name, "--alarm is for the iCalendar exports (--format ics or vdir)");
  } else if (name == "import") {
    invocation.command = Command::import_events;
    stop = command_options(name, argc, argv,
                           {{"dry-run", no_argument, kDryRun}, {"strict", no_argument, kStrict}},
                           operands, [&](int key, std::string_view) {
                             (key == kStrict ? invocation.strict : invocation.dry_run) = true;
                             return std::string();
                           });
    if (!stop && operands.empty()) stop = usage_error(name, operand_count_error(0, 1));
    if (!stop) invocation.files = operands;
  } else if (name == "setup") {
    invocation.command = Command::setup;
    stop = command_options(name, argc, argv,
                           {{"yes", no_argument, kYes}, {"check", no_argument, kCheck}}, operands,
                           [&](int key, std::string_view) {
                             (key == kYes ? invocation.yes : invocation.check) = true;
                             return std::string();
                           });
    if (!stop && !operands.empty())
      stop = usage_error(name, operand_count_error(operands.size(), 0));
    if (!stop && invocation.yes && invocation.check)
      stop = usage_error(name, "--check changes nothing: give --yes or --check, not both");
  } else if (name == "help") {
    stop = command_options(name, argc, argv, {}, operands,
                           [](int, std::string_view) { return std::string(); });
    if (!stop && operands.size() > 1)
      stop = usage_error(name, operand_count_error(operands.size(), 1));
    if (!stop) {
      invocation.command = Command::help;
      invocation.topic = operands.empty() ? "" : operands[0];
      if (!invocation.topic.empty() && invocation.topic != "help") {
        const auto& names = command_names();
        if (std::find(names.begin(), names.end(), invocation.topic) == names.end()) {
          return usage_error("", "unknown command '" + base::quoted(invocation.topic) + "'");
        }
      }
    }
  } else {
    return usage_error("", "unknown command '" + base::quoted(name) + "'");
  }
  if (stop) {
    stop->directory = invocation.directory;
    return *stop;
  }
  return invocation;
}

}  // namespace

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {"upcoming", "list",   "add",   "delete", "export",
                                                 "import",   "notify", "setup", "help"};
  return names;
}

Invocation parse_arguments(int argc, char** argv) {
  Invocation invocation;
  if (argc <= 1) return invocation;  // the full screen: the start-up stays as it was
  static const struct option kGlobal[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {"directory", required_argument, nullptr, 'C'},
                                          {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 0;
  for (;;) {
    // "+": the options end at the command, whose own options come after it.
    const int key = getopt_long(argc, argv, "+:hVC:", kGlobal, nullptr);
    if (key == -1) break;
    switch (key) {
      case 'h':
        invocation.command = Command::help;
        return invocation;
      case 'V':
        invocation.command = Command::version;
        return invocation;
      case 'C':
        invocation.directory = optarg;
        break;
      default:
        return usage_error("", option_error(key, argv));
    }
  }
  if (optind >= argc) return invocation;
  const int first = optind;
  return parse_command(std::move(invocation), argc - first, argv + first);
}

}  // namespace commands
