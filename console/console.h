// The console the screens talk to: the cell screen with its printer, the keyboard, the date
// and standard output, behind the seams that main fills with the real terminal and tests
// with in-memory stand-ins. Nothing is drawn until the program waits for a key: each wait
// presents the frame first, so a screen costs one terminal write however it was built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/report.h"
#include "console/screen.h"

namespace console {

class Console {
 public:
  Console(Screen& screen, Display& display, Keyboard& keyboard, base::Clock& clock,
          ReportOutput& report)
      : screen_(screen), display_(display), keyboard_(keyboard), clock_(clock), report_(report) {}

  Screen& screen() { return screen_; }
  Display& display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }
  base::Clock& clock() { return clock_; }
  ReportOutput& report() { return report_; }

  void set_colors(std::optional<int> foreground, std::optional<int> background) {
    screen_.set_colors(foreground, background);
  }
  void clear_screen() { screen_.clear_screen(); }
  void locate(std::optional<int> row, std::optional<int> column) { screen_.locate(row, column); }
  void print_text(std::string_view text, PrintEnding ending) {
    console::print_text(screen_, text, ending);
  }
  void print_integer(std::int16_t value, PrintEnding ending) {
    console::print_integer(screen_, value, ending);
  }
  void print_single(float value, PrintEnding ending) {
    console::print_single(screen_, value, ending);
  }
  void tab_to(int column) { console::tab_to(screen_, column); }
  void put_char(std::uint8_t code) { screen_.put_char(code); }
  void put_text(std::string_view text) { screen_.put_text(text); }
  void new_line() { screen_.new_line(); }

  // Shows the model on the display now.
  void present();

  // The next key, or none when none is waiting; never waits. When redirected standard input
  // has ended, the program ends normally (end_program).
  std::optional<Key> poll_key();
  // Presents the frame, then blocks until a key may be waiting.
  void wait_for_key();
  // For prompted entry: presents the frame and waits until a key arrives or redirected input
  // ends.
  KeyPoll next_key();

  std::string date_text() { return base::date_text(clock_.today()); }
  bool input_redirected() const { return keyboard_.redirected(); }

 private:
  Screen& screen_;
  Display& display_;
  Keyboard& keyboard_;
  base::Clock& clock_;
  ReportOutput& report_;
  bool last_key_was_carriage_return_ = false;

  KeyPoll taken(KeyPoll key);
};

}  // namespace console
