/*
 * Answers --help and --version by writing a fixed text to a stream and turning the outcome into an
 * exit status. handle_arguments takes the arguments in order and stops at the first request, and
 * write_text does the output. The texts are constants that last for the whole run, so the views
 * handed out stay valid.
 */
#include "screens/usage.h"

#include <string>

#ifndef KALENDRO_VERSION
#error "KALENDRO_VERSION must be defined by the build (the project's version)"
#endif

namespace screens {

namespace {

// KALENDRO_VERSION must expand to a quoted string, since it is joined to its neighbours as
// adjacent literals.
constexpr std::string_view kVersionText = "kalendro " KALENDRO_VERSION "\n";

constexpr std::string_view kUsageText =
    "Usage: kalendro [--help | --version]\n"
    "\n"
    "Kalendro keeps yearly events (a month, a day, an optional year and a\n"
    "description of up to 50 characters) in the file \"reminder.dat\" in the\n"
    "current directory, in month/day order. It runs full screen in a terminal\n"
    "window of at least 80x25; any other argument is ignored.\n"
    "\n"
    "Menu keys (one key, no Enter):\n"
    "  1   list the events\n"
    "  2   add an event\n"
    "  3   delete an event\n"
    "  4   leave (so does any other key)\n"
    "\n"
    "Scripted use: \"kalendro < keys.txt\" takes each byte of the file as a key\n"
    "press and still draws the screen on the terminal, if there is one. Enter\n"
    "is CR or LF, but at the menu a line end is a key that leaves. The end of\n"
    "the input at the menu ends the program normally; inside an entry it\n"
    "reports \"Input past end of file\".\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the name and version and exit\n"
    "\n"
    "See kalendro(1) for the editing keys, the files and the messages.\n";

// Gives 0 only when every byte was taken and the flush succeeded. The flush is tried even after a
// short write.
int write_text(std::FILE* out, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // A buffered stream reports a full disk or a closed pipe only when flushed.
  const bool flushed = std::fflush(out) == 0;
  return written && flushed ? 0 : 1;
}

}  // namespace

std::string_view version_text() { return kVersionText; }

std::string_view usage_text() { return kUsageText; }

std::optional<int> handle_arguments(int argc, char** argv, std::FILE* out) {
  // Starts past the program name. The null test ends the scan at the end of argv even if argc is
  // larger, and an argc of 0 skips the loop.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return write_text(out, kUsageText);
    if (arg == "--version") return write_text(out, kVersionText);
  }
  return std::nullopt;
}

}  // namespace screens
