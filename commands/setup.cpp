#include "commands/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/module.h"
#include "base/quote.h"
#include "commands/bus_library.h"
#include "commands/child_process.h"
#include "commands/messages.h"
#include "commands/output.h"
#include "commands/usage.h"
#include "commands/user_units.h"

namespace commands {

namespace {

constexpr const char* kEnvironmentMark =
    "# Written by kalendro setup: the folder the notification timer reads the events from.";

// An outside value (a path, a line with paths) as messages show it.
std::string q(const std::string& value) { return base::quoted(value); }

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// An XDG folder variable, or its default when unset or not absolute (a relative one counts
// as unset).
std::string xdg(const char* name, const std::string& fallback) {
  const std::string value = variable(name);
  return value.starts_with('/') ? value : fallback;
}

std::vector<std::string> folder_list(const std::string& list, const std::string& fallback) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  const std::string& text = list.empty() ? fallback : list;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(':', start), text.size());
    std::string folder = text.substr(start, end - start);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.starts_with('/')) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

struct Places {
  std::string data;         // the data folder, absolute
  std::string environment;  // environment.d/kalendro.conf
  std::string own_units;    // where setup writes units: the user's data folder's systemd/user
  std::vector<std::string> unit_path;  // every folder systemd --user reads units from
  std::string runtime;
};

std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::vector<char> here(4096);
  if (::getcwd(here.data(), here.size()) == nullptr) return path;
  return std::string(here.data()) + "/" + path;
}

// The folders of systemd.unit(5) for a user manager, those under the runtime folder only
// while there is one.
Places places_of(const Environment& env, const std::string& home) {
  Places p;
  p.data = absolute(env.home.source == HomeSource::current_directory ? home + "/dates"
                                                                     : env.home.folder);
  while (p.data.size() > 1 && p.data.back() == '/') p.data.pop_back();
  const std::string config = xdg("XDG_CONFIG_HOME", home + "/.config");
  const std::string data_home = xdg("XDG_DATA_HOME", home + "/.local/share");
  p.environment = config + "/environment.d/kalendro.conf";
  p.own_units = data_home + "/systemd/user";
  p.runtime = xdg("XDG_RUNTIME_DIR", "");
  p.unit_path.push_back(config + "/systemd/user");
  for (const std::string& f : folder_list(variable("XDG_CONFIG_DIRS"), "/etc/xdg"))
    p.unit_path.push_back(f + "/systemd/user");
  p.unit_path.emplace_back("/etc/systemd/user");
  if (!p.runtime.empty()) p.unit_path.push_back(p.runtime + "/systemd/user");
  p.unit_path.emplace_back("/run/systemd/user");
  p.unit_path.push_back(p.own_units);
  for (const std::string& f : folder_list(variable("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    p.unit_path.push_back(f + "/systemd/user");
  p.unit_path.emplace_back("/usr/local/lib/systemd/user");
  p.unit_path.emplace_back("/usr/lib/systemd/user");
  return p;
}

bool exists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Makes the missing folders of `path`, each readable by its owner alone, as a missing data
// folder is made; "" or why not.
std::string make_folders(eventfile::FileSystem& here, const std::string& path) {
  std::vector<std::string> created;
  const auto why = make_data_home(here, DataHome{path, HomeSource::option}, created);
  return why ? failure_line(*why) : "";
}

std::string read_file(const std::string& path, bool& found) {
  found = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  found = true;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
  ::close(fd);
  return text;
}

// Writes `text` under a scratch name of its own beside `path` and puts it in place: over the
// old file when `replace` (a file setup wrote), else only where there is none, never over
// one that appeared meanwhile. "" or why not.
std::string write_file(eventfile::FileSystem& here, const std::string& path,
                       const std::string& text, bool replace) {
  if (std::string why = make_folders(here, parent_of(path)); !why.empty()) return why;
  std::string scratch = parent_of(path) + "/.kalendro-setup.XXXXXX";
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return failure_line({base::FileOperation::create, errno, "", parent_of(path)});
  ::fchmod(fd, 0644);
  const bool written =
      ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  std::string why;
  if (!written || !closed) {
    why = failure_line({base::FileOperation::write, write_error, "", path});
  } else if (replace ? ::rename(scratch.c_str(), path.c_str()) != 0
                     : ::link(scratch.c_str(), path.c_str()) != 0) {
    why = failure_line({base::FileOperation::rename, errno, "", path});
  }
  ::unlink(scratch.c_str());
  return why;
}

// `text` quoted for sh; cron also reads % as a line end, so it is escaped for cron.
std::string cron_word(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else if (c == '%') {
      word += "\\%";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// The program for ExecStart: quoted where it holds a blank, and % and $ doubled (systemd's
// specifiers and variables).
std::string unit_word(const std::string& text) {
  std::string word;
  for (const char c : text) {
    if (c == '%' || c == '$') word += c;  // systemd's specifiers and variables
    if (c == '"' || c == '\\') word += '\\';
    word += c;
  }
  return word.find_first_of(" \t\"\\") == std::string::npos ? word : "\"" + word + "\"";
}

class Steps {
 public:
  Steps(const Invocation& invocation, Environment& env) : invocation_(invocation), env_(env) {}

  // Says how `what` stands; when it is not well and `mend` is given, asks `question` (or
  // takes --yes) and mends it, saying `done` after. True when it is well in the end.
  bool step(const std::string& what, bool well, const std::string& state,
            const std::string& question = "", const std::function<std::string()>& mend = nullptr,
            const std::string& done = "") {
    say(what + ": " + state + "\n");
    if (well || !mend || invocation_.check || !agreed(question)) return well;
    if (const std::string why = mend(); !why.empty()) {
      problem("setup: " + why);
      return false;
    }
    say(what + ": " + done + "\n");
    return true;
  }

  // Does what need not be done (a test), when agreed to; false only when it failed.
  bool offer(const std::string& what, const std::string& question,
             const std::function<std::string()>& act, const std::string& done) {
    if (invocation_.check || !agreed(question)) return true;
    if (const std::string why = act(); !why.empty()) {
      problem("setup: " + why);
      return false;
    }
    say(what + ": " + done + "\n");
    return true;
  }

  void problem(const std::string& text) { complain(env_, text, kFailed); }
  // False once a line could not be written: a report nobody got is no success.
  bool shown() const { return shown_; }

 private:
  // A line at a time, so that a question on standard error follows the line it is about.
  void say(const std::string& text) {
    if (shown_) shown_ = write_text(env_, text) == kDone;
  }

  bool agreed(const std::string& question) {
    if (invocation_.yes) return true;
    commands::say(env_.error, question + " (y/N) ");
    return answered_yes(env_);
  }

  const Invocation& invocation_;
  Environment& env_;
  bool shown_ = true;
};

bool data_folder(Steps& steps, const Places& p, eventfile::FileSystem& here) {
  const std::string what = "the events' folder";
  struct stat s;
  if (::stat(p.data.c_str(), &s) == 0) {
    if (!S_ISDIR(s.st_mode)) return steps.step(what, false, q(p.data) + " is not a folder");
    const bool own = (s.st_mode & 077) == 0;
    return steps.step(
        what, true,
        q(p.data) + (own ? "" : " (others may read it: chmod 700 it to keep it yours)"));
  }
  return steps.step(
      what, false, q(p.data) + " is missing", "Make " + q(p.data) + ", for you alone?",
      [&] { return make_folders(here, p.data); }, q(p.data) + " made");
}

// `text` with its KALENDRO_DIR line as `line`: the other settings there (the sync's) stay.
std::string with_line(const std::string& text, const std::string& line) {
  const std::string name = std::string(kDataHomeVariable) + "=";
  std::string result;
  bool put = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string old = text.substr(start, end - start);
    if (!old.starts_with(name)) {
      result += old + "\n";
    } else if (!put) {
      result += line + "\n";
      put = true;
    }
    start = end + 1;
  }
  return put ? result : result + line + "\n";
}

bool environment_file(Steps& steps, const Places& p, eventfile::FileSystem& here) {
  const std::string what = "KALENDRO_DIR for the timer";
  const std::string line = std::string(kDataHomeVariable) + "=" + p.data;
  if (p.data.find_first_of("\n$\\\"'") != std::string::npos) {
    return steps.step(what, false, "the folder's name holds characters environment.d reads");
  }
  bool found = false;
  const std::string text = read_file(p.environment, found);
  const std::string wanted =
      found ? with_line(text, line) : std::string(kEnvironmentMark) + "\n" + line + "\n";
  if (found && ("\n" + text).find("\n" + line + "\n") != std::string::npos) {
    return steps.step(what, true, q(p.environment));
  }
  if (found && !text.starts_with(kEnvironmentMark)) {
    return steps.step(what, false,
                      q(p.environment) + " is not setup's: add the line " + q(line) + " to it");
  }
  return steps.step(
      what, false, q(p.environment) + (found ? " names another folder" : " is missing"),
      "Write " + q(line) + " to " + q(p.environment) + "?",
      [&] { return write_file(here, p.environment, wanted, found); },
      q(p.environment) + " written");
}

std::string found_in(const Places& p, const std::string& name) {
  for (const std::string& folder : p.unit_path) {
    if (exists(folder + "/" + name)) return folder + "/" + name;
  }
  return "";
}

// The program a service's first ExecStart runs, "" when it has none.
std::string exec_program(const std::string& unit) {
  bool found = false;
  const std::string text = read_file(unit, found);
  const std::size_t at = ("\n" + text).find("\nExecStart=");
  if (at == std::string::npos) return "";
  std::size_t start = at + std::strlen("ExecStart=");
  while (start < text.size() && std::strchr("-@:+!", text[start]) != nullptr) ++start;
  if (start < text.size() && text[start] == '"') {
    return text.substr(start + 1, text.find('"', start + 1) - start - 1);
  }
  return text.substr(start, text.find_first_of(" \t\n", start) - start);
}

bool units(Steps& steps, const Places& p, eventfile::FileSystem& here) {
  const std::string service = found_in(p, kNotifyServiceName);
  const std::string timer = found_in(p, kNotifyTimerName);
  if (!service.empty() && !timer.empty()) {
    const std::string program = exec_program(service);
    if (::access(program.c_str(), X_OK) != 0) {
      return steps.step("notification units", false,
                        q(service) + " runs " + q(program) + ", which is not there");
    }
    return steps.step("notification units", true, q(parent_of(service)));
  }
  std::string text = kNotifyServiceTemplate;
  const std::string marker = "@BINDIR@/kalendro";
  text.replace(text.find(marker), marker.size(), unit_word(base::program_file()));
  return steps.step(
      "notification units", false, "none where systemd --user reads them",
      "Put them in " + q(p.own_units) + "?",
      [&]() -> std::string {
        if (service.empty()) {
          if (auto why = write_file(here, p.own_units + "/" + kNotifyServiceName, text, false);
              !why.empty())
            return why;
        }
        if (timer.empty())
          return write_file(here, p.own_units + "/" + kNotifyTimerName, kNotifyTimer, false);
        return "";
      },
      "written to " + q(p.own_units));
}

bool timer(Steps& steps, const Places& p) {
  const std::string what = "daily timer";
  if (p.runtime.empty() || !exists(p.runtime + "/systemd/private")) {
    return steps.step(what, false,
                      "no systemd user manager runs here (no login session), so it cannot be "
                      "enabled from here");
  }
  const ChildResult enabled =
      run_child({"systemctl", "--user", "is-enabled", kNotifyTimerName}, "", true);
  if (enabled.status == 0 && enabled.output.starts_with("enabled")) {
    return steps.step(what, true, "enabled");
  }
  return steps.step(
      what, false, "not enabled",
      "Enable it (systemctl --user enable --now " + std::string(kNotifyTimerName) + ")?",
      []() -> std::string {
        // The manager reads new units and environment.d again only when told.
        if (run_child({"systemctl", "--user", "daemon-reload"}).status != 0)
          return "systemctl --user daemon-reload failed";
        if (run_child({"systemctl", "--user", "enable", "--now", kNotifyTimerName}).status != 0)
          return "systemctl --user enable --now " + std::string(kNotifyTimerName) + " failed";
        return "";
      },
      "enabled");
}

// Whether a notification server answers on the session bus; `why` says why not.
bool server_answers(std::string& why) {
  const BusLibrary* lib = bus_library(why);
  if (lib == nullptr) return false;
  char error[512] = "";
  kalendro_bus* bus = nullptr;
  if (lib->open(&bus, error, sizeof error) < 0) {
    why = error;
    return false;
  }
  const int answer = lib->has_capability(bus, "body", error, sizeof error);
  lib->close(bus);
  if (answer < 0) why = error;
  return answer >= 0;
}

bool notifications(Steps& steps, const Places& p) {
  std::string why;
  if (!server_answers(why)) return steps.step("desktop notifications", false, base::quoted(why));
  steps.step("desktop notifications", true, "a notification server answers on the session bus");
  return steps.offer(
      "test notification", "Send a test notification?",
      [&]() -> std::string {
        if (run_child({base::program_file(), "-C", p.data, "notify", "--test"}).status != 0)
          return "the test notification failed";
        return "";
      },
      "sent");
}

bool runs_upcoming(const std::string& crontab) {
  std::size_t start = 0;
  while (start < crontab.size()) {
    const std::size_t end = std::min(crontab.find('\n', start), crontab.size());
    const std::string line = crontab.substr(start, end - start);
    if (!line.starts_with('#') && line.find("kalendro") != std::string::npos &&
        line.find(" upcoming") != std::string::npos)
      return true;
    start = end + 1;
  }
  return false;
}

bool crontab(Steps& steps, const Places& p, bool desktop_works) {
  const std::string what = "crontab line";
  if (desktop_works) return steps.step(what, true, "not needed: the timer shows the dates");
  const ChildResult listed = run_child({"crontab", "-l"}, "", true);
  if (listed.status == 127) {
    return steps.step(what, false, "crontab is not installed (Debian: apt install cron)");
  }
  // Only "no crontab for anna" means there is none: after any other failure a table written
  // with the line alone could take the place of one that is there.
  const bool none = listed.status == 1 && listed.output.starts_with("no crontab for");
  if (listed.status != 0 && !none) {
    return steps.step(what, false, "crontab -l failed: " + q(listed.output));
  }
  const std::string table = none ? "" : listed.output;
  if (runs_upcoming(table)) return steps.step(what, true, "it runs kalendro upcoming");
  const std::string line =
      "0 8 * * * " + cron_word(base::program_file()) + " -C " + cron_word(p.data) + " upcoming";
  return steps.step(
      what, false, "none runs kalendro upcoming (for a machine without a desktop)",
      "Add to your crontab: " + q(line) + "?",
      [&]() -> std::string {
        std::string text = table;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (run_child({"crontab", "-"}, text + line + "\n").status != 0) return "crontab - failed";
        return "";
      },
      "added: " + q(line));
}

}  // namespace

// main gives setup the file system of the directory it was started in: the folders it makes
// are named in full.
int setup(const Invocation& invocation, Environment& env, eventfile::Files&) {
  Steps steps(invocation, env);
  const std::string home = variable("HOME");
  if (!home.starts_with('/')) {
    steps.problem("setup: HOME names no folder");
    return kFailed;
  }
  if (!invocation.check && !invocation.yes && !env.interactive) {
    steps.problem("setup: not changing anything without --yes when not asked on a terminal");
    say(env.error, usage_hint("setup"));
    return kUsage;
  }
  const Places p = places_of(env, home);
  bool works = data_folder(steps, p, env.file_system);
  works = environment_file(steps, p, env.file_system) && works;
  works = units(steps, p, env.file_system) && works;
  const bool timer_works = timer(steps, p);
  const bool desktop_works = notifications(steps, p) && timer_works;
  works = crontab(steps, p, desktop_works) && works;
  return works && steps.shown() ? kDone : kFailed;
}

}  // namespace commands
