/*
 * Plays the terminal from memory: queued keys leave in order and are logged as they go, and
 * presented screens are copied so that a test can look back at them. Keys sit in two queues, and
 * the second joins the first at a discard, which separates keys typed ahead from those typed
 * later. The dump functions turn cells into plain strings for comparison.
 */
#include "console/fake_console.h"

#include <ctime>
#include <stdexcept>

#include "console/fake_keys.h"

namespace console {

std::time_t FixedClock::now() {
  if (now_) return *now_;
  std::tm noon{};
  noon.tm_year = date_.year - 1900;
  noon.tm_mon = date_.month - 1;
  noon.tm_mday = date_.day;
  noon.tm_hour = 12;
  // timegm reads the fields as UTC, so the machine's time zone plays no part; 7 March 1993 goes in
  // as year 93, month 2.
  return timegm(&noon);
}

namespace {

Key key_of(std::string_view key_text) {
  const auto key = key_from_text(key_text);
  if (!key) throw std::logic_error("a test typed a text that is no key");
  return *key;
}

}  // namespace

void FakeKeyboard::push(std::string_view key_text) { keys_.push_back(key_of(key_text)); }

void FakeKeyboard::push_after_discard(std::string_view key_text) {
  later_.push_back(key_of(key_text));
}

void FakeKeyboard::push_bytes(std::string_view bytes) {
  for (const char c : bytes) keys_.push_back(Key::character(static_cast<std::uint8_t>(c)));
}

KeyPoll FakeKeyboard::poll() {
  // The end shows only once the queue is empty, so keys pushed earlier still come out first.
  if (keys_.empty()) return {std::nullopt, end_when_empty_};
  KeyPoll key{keys_.front(), false};
  keys_.pop_front();
  taken_.push_back(key.text());
  return key;
}

void FakeKeyboard::wait() {
  if (keys_.empty() && !end_when_empty_) {
    throw std::logic_error("the program waits for a key that the test never typed");
  }
}

void FakeKeyboard::discard_typeahead() {
  keys_.clear();
  keys_.insert(keys_.end(), later_.begin(), later_.end());
  // Emptied so that a second discard drops these keys instead of bringing them back.
  later_.clear();
}

void RecordingDisplay::present(const Screen& screen, int bells) {
  last_ = screen;
  frames_.push_back(screen);
  bells_ += bells;
}

void RecordingDisplay::prepare_for_report(const Screen& screen) {
  last_ = screen;
  // No frame is added and no bell counted; last_frame still changes.
  ++reports_prepared_;
}

std::string row_text(const Screen& screen, int row) {
  std::string line;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const std::uint8_t code = screen.cell(row, column).code;
    line += (code >= 32 && code <= 126) ? static_cast<char>(code) : '?';
  }
  return line;
}

std::string text_dump(const Screen& screen) {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) {
    dump += row_text(screen, row);
    dump += "|\n";
  }
  return dump;
}

std::string attribute_dump(const Screen& screen, const std::map<std::uint8_t, char>& legend) {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const auto it = legend.find(screen.cell(row, column).attribute);
      dump += it == legend.end() ? '?' : it->second;
    }
    dump += "|\n";
  }
  return dump;
}

}  // namespace console
