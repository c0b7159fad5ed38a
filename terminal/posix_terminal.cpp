/*
 * Joins a tty, a terminal session over it and a report writer into one object. The session serves
 * as both display and keyboard, while reports go straight to standard output. Rendering options
 * are read from the environment once, as the session is built.
 */
#include "terminal/posix_terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "terminal/posix_tty.h"
#include "terminal/terminal_session.h"
#include "terminal/terminal_type.h"

namespace terminal {

namespace {

// The locale's name, as setlocale(LC_CTYPE, "") would take it.
std::string_view locale_name() {
  // The first variable that is set and not empty wins: with LC_ALL empty, LC_CTYPE unset and
  // LANG=C, the result is "C".
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool codeset_is_utf8() {
  // Loading the locale to ask would cost more than all the rest of starting up.
  if (const auto by_name = utf8_by_locale_name(locale_name())) return *by_name;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since a later setlocale call may overwrite the string it returned.
  const std::string before = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // The rest of the program keeps the C locale's character classes.
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

RenderOptions options_from_environment() {
  RenderOptions options;
  const char* colorterm = std::getenv("COLORTERM");
  options.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                               std::strcmp(colorterm, "24bit") == 0);
  options.utf8 = codeset_is_utf8();
  const char* no_color = std::getenv("NO_COLOR");
  // Any non-empty value counts, even "0".
  options.no_color = no_color != nullptr && no_color[0] != '\0';
  return options;
}

class Report : public console::ReportOutput {
 public:
  explicit Report(bool redirected) : redirected_(redirected) {}
  void write(std::string_view bytes) override {
    // A write may take only part: if 3 of 10 bytes go, the loop sends the other 7. An interrupted
    // call is retried; any other failure drops the rest without a report to the caller.
    while (!bytes.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  bool redirected() const override { return redirected_; }

 private:
  bool redirected_;
};

}  // namespace

struct PosixTerminal::Impl {
  // User-provided, so that make_unique does not zero the renderer's frames first.
  Impl() : session(tty, options_from_environment()), report(tty.output_redirected()) {}

  // The order matters: session and report are built from the tty, and members are destroyed in
  // reverse, so the tty outlives both.
  PosixTty tty;
  TerminalSession session;
  Report report;
};

std::optional<std::string> PosixTerminal::refusal() {
  // With no terminal to draw on, TERM does not matter.
  if (!PosixTty::would_draw()) return std::nullopt;
  return why_not_addressable(std::getenv("TERM"));
}

PosixTerminal::PosixTerminal() : impl_(std::make_unique<Impl>()) {}

PosixTerminal::~PosixTerminal() = default;

console::Display& PosixTerminal::display() { return impl_->session; }
console::Keyboard& PosixTerminal::keyboard() { return impl_->session; }
console::ReportOutput& PosixTerminal::report() { return impl_->report; }

}  // namespace terminal
