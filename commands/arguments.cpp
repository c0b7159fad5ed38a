#include "commands/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "base/quote.h"
#include "commands/command_table.h"

namespace commands {

namespace {

// Starts from a blank Invocation, so option values read before the mistake are not carried along.
Invocation usage_error(std::string topic, std::string error) {
  Invocation invocation;
  invocation.command = Command::usage_error;
  invocation.topic = std::move(topic);
  invocation.error = std::move(error);
  return invocation;
}

// getopt_long's complaint in our words. It is told to stay quiet (opterr = 0).
std::string option_error(int result, char** argv) {
  // After a long option getopt_long has moved optind past it, so the word before optind is the
  // option as typed, with any "=value" still attached.
  const std::string_view given = argv[optind - 1];
  const std::string letter = base::quoted(std::string(1, static_cast<char>(optopt)));
  // getopt_long returns ':' for a missing value only because the short option strings begin with a
  // colon; otherwise it would be '?' like the other mistakes.
  if (result == ':') {
    if (optopt != 0 && !given.starts_with("--")) return "option '-" + letter + "' needs a value";
    return "option '" + base::quoted(given) + "' needs a value";
  }
  // optopt is 0 for an unknown long option but holds the key of a known one given a value it does
  // not accept. So "-x" ends here, "--help=all" has optopt 'h' and reaches "takes no value", and
  // "--verison" has 0 and falls through to the last line.
  if (optopt != 0 && !given.starts_with("--")) return "unknown option '-" + letter + "'";
  // Without a '=' find gives npos and substr keeps the whole word.
  const std::string name = base::quoted(given.substr(0, given.find('=')));
  if (optopt != 0) return "option '" + name + "' takes no value";
  return "unknown option '" + name + "'";
}

// Runs getopt_long over one command's arguments (argv[0] is the command's name), handing
// each option to its row, and leaves the operands in `operands`. "-h" and "--help" turn the
// invocation into that command's help. An error text, or "".
std::string read_options(const CommandRow& row, Invocation& invocation, int argc, char** argv,
                         std::vector<std::string>& operands) {
  // An option without a letter is told apart by its place in the row, past any byte.
  constexpr int kFirstUnlettered = 256;
  std::string short_options = ":h";
  std::vector<struct option> long_options;
  long_options.push_back({"help", no_argument, nullptr, 'h'});
  for (std::size_t i = 0; i < row.options.size(); ++i) {
    const CommandOption& o = row.options[i];
    const int key = o.letter != 0 ? o.letter : kFirstUnlettered + static_cast<int>(i);
    long_options.push_back({o.name, o.takes_value ? required_argument : no_argument, nullptr, key});
    if (o.letter != 0) {
      short_options += o.letter;
      if (o.takes_value) short_options += ':';
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  optind = 0;  // glibc: start afresh on a new argument vector
  for (;;) {
    const int key = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
    if (key == -1) break;
    if (key == 'h') {
      invocation.command = Command::help;
      return "";
    }
    if (key == '?' || key == ':') return option_error(key, argv);
    // long_options[0] is --help, so the row's options start at 1.
    const auto found = std::find_if(long_options.begin() + 1, long_options.end() - 1,
                                    [&](const struct option& o) { return o.val == key; });
    const CommandOption& o =
        row.options[static_cast<std::size_t>(found - long_options.begin() - 1)];
    if (std::string error = o.take(invocation, optarg ? std::string_view(optarg) : "");
        !error.empty()) {
      return error;
    }
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
  return "";
}

Invocation parse_command(Invocation invocation, int argc, char** argv) {
  const std::string name = argv[0];
  const CommandRow* row = find_command(name);
  if (row == nullptr) return usage_error("", "unknown command '" + base::quoted(name) + "'");
  invocation.command = Command::run;
  invocation.topic = name;
  if (row->defaults) row->defaults(invocation);
  std::vector<std::string> operands;
  std::string error = read_options(*row, invocation, argc, argv, operands);
  if (error.empty() && invocation.command == Command::help) return invocation;
  if (error.empty()) error = row->operands(invocation, operands);
  if (error.empty()) return invocation;
  Invocation mistake = usage_error(invocation.topic, error);
  mistake.directory = invocation.directory;
  return mistake;
}

}  // namespace

Invocation parse_arguments(int argc, char** argv) {
  Invocation invocation;
  if (argc <= 1) return invocation;  // the full screen: the start-up stays as it was
  static const struct option kGlobal[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {"directory", required_argument, nullptr, 'C'},
                                          {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages on standard error; option_error words them instead.
  opterr = 0;
  // Zero makes glibc start over, which lets this function be called more than once in a process.
  optind = 0;
  for (;;) {
    // "+": the options end at the command, whose own options come after it.
    const int key = getopt_long(argc, argv, "+:hVC:", kGlobal, nullptr);
    if (key == -1) break;
    switch (key) {
      case 'h':
        // Returns at once, so nothing after the option is read or checked.
        invocation.command = Command::help;
        return invocation;
      case 'V':
        invocation.command = Command::version;
        return invocation;
      case 'C':
        // With several -C options the last one wins; the paths are not combined.
        invocation.directory = optarg;
        break;
      default:
        return usage_error("", option_error(key, argv));
    }
  }
  // Options without a command, such as "-C DIR" alone, keep the default command and start the full
  // screen.
  if (optind >= argc) return invocation;
  const int first = optind;
  // getopt_long skips argv[0] as a program name, so the shifted vector puts the command's name in
  // that place.
  return parse_command(std::move(invocation), argc - first, argv + first);
}

}  // namespace commands
