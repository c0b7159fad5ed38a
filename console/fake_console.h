// In-memory stand-ins for the console's seams, and text dumps of the cell screen, so that
// screens and prompted entry can be run and checked without a terminal.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

// A scripted keyboard: the keys queued so far, then either "nothing yet" or, when
// `end_when_empty` is set, the end of redirected input. Waiting with nothing queued and no
// end set is a test fault: it throws std::logic_error rather than hang.
class FakeKeyboard : public Keyboard {
 public:
  // Each key by its text ("1", "\r", std::string("\0H", 2) for Up); a text that is no key is
  // a test fault (std::logic_error).
  void push(std::string_view key_text);
  // Each byte one key, as redirected standard input gives them.
  void push_bytes(std::string_view bytes);
  // A key the user types only after the program has discarded the keys typed ahead.
  void push_after_discard(std::string_view key_text);
  void set_end_when_empty(bool end) { end_when_empty_ = end; }
  void set_redirected(bool redirected) { redirected_ = redirected; }
  std::size_t waiting() const { return keys_.size(); }
  // Every key the program took, oldest first, by its text.
  const std::vector<std::string>& taken() const { return taken_; }

  KeyPoll poll() override;
  void wait() override;
  void discard_typeahead() override;
  bool redirected() const override { return redirected_; }

 private:
  std::deque<Key> keys_;
  std::deque<Key> later_;
  std::vector<std::string> taken_;
  bool end_when_empty_ = false;
  bool redirected_ = false;
};

// Keeps a copy of every frame presented, what the user saw each time, and the bells sounded.
class RecordingDisplay : public Display {
 public:
  void present(const Screen& screen, int bells) override;
  void prepare_for_report(const Screen& screen) override;
  const std::vector<Screen>& frames() const { return frames_; }
  int bells() const { return bells_; }
  const Screen& last_frame() const { return last_; }
  int reports_prepared() const { return reports_prepared_; }

 private:
  Screen last_;
  std::vector<Screen> frames_;
  int bells_ = 0;
  int reports_prepared_ = 0;
};

class FixedClock : public base::Clock {
 public:
  explicit FixedClock(base::Date date = {1993, 3, 7}) : date_(date) {}
  base::Date today() override { return date_; }
  // Noon UTC of the date unless set otherwise.
  std::time_t now() override;
  void pause(std::chrono::milliseconds) override {}
  void set(base::Date date) { date_ = date; }
  void set_now(std::time_t now) { now_ = now; }

 private:
  base::Date date_;
  std::optional<std::time_t> now_;
};

class MemoryReport : public ReportOutput {
 public:
  void write(std::string_view bytes) override { text_ += bytes; }
  bool redirected() const override { return redirected_; }
  void set_redirected(bool redirected) { redirected_ = redirected; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool redirected_ = false;
};

// Everything a test needs in one object.
struct FakeConsole {
  Screen screen;
  RecordingDisplay display;
  FakeKeyboard keyboard;
  FixedClock clock;
  MemoryReport report;
  Console console{screen, display, keyboard, clock, report};
};

// The screen as 25 lines of 80 characters, each closed by '|'. Codes 32-126 stand as
// themselves, every other code as '?'.
std::string text_dump(const Screen& screen);
// One row of the text dump, without the '|'.
std::string row_text(const Screen& screen, int row);
// The attributes, one character per cell from `legend`; an attribute not in it is '?'.
std::string attribute_dump(const Screen& screen, const std::map<std::uint8_t, char>& legend);

}  // namespace console
