// Arbitrary bytes as keys through prompted entry, and as lines through the field reader:
// no crash, no hang, no read outside the line, and the editor's line and cursor stay
// within their limits whatever is typed and wherever the entry starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/fake_keys.h"
#include "console/field_reader.h"
#include "console/line_editor.h"
#include "console/prompt_input.h"

namespace {

using console::FieldKind;

// A key text from the input: code 0 takes the next byte as a scan code, as the keyboard
// gives extended keys.
std::vector<std::string> keys_from(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(std::string(1, '\0') + static_cast<char>(data[i + 1]));
      ++i;
    } else {
      keys.emplace_back(1, static_cast<char>(data[i]));
    }
  }
  return keys;
}

void check_editor(int row, int column, const std::vector<std::string>& keys) {
  console::FakeConsole fake;
  fake.console.locate(row, column);
  if (column == 80) fake.console.put_char('>');  // start past the last column
  console::LineEditor editor(fake.console);
  for (const std::string& key : keys) {
    if (editor.handle_key(*console::key_from_text(key)) != console::LineEditor::Result::editing) {
      continue;
    }
    if (editor.line().size() > console::kMaxEntryLength) std::abort();
    if (editor.cursor() > editor.line().size()) std::abort();
    editor.show_position();
    if (fake.screen.row() < 1 || fake.screen.row() > 25) std::abort();
  }
}

void run_prompts(bool redirected, int row, const std::vector<std::string>& keys) {
  console::FakeConsole fake;
  fake.keyboard.set_redirected(redirected);
  for (const std::string& key : keys) fake.keyboard.push(key);
  fake.keyboard.set_end_when_empty(true);
  fake.console.locate(row, 1);
  float number = 0;
  std::string text;
  try {
    for (int round = 0;; ++round) {
      switch (round % 3) {
        case 0:
          console::prompt_input(fake.console, " ", false, {&number});
          break;
        case 1:
          console::prompt_input(fake.console, "Add this event (y/N)", true, {&text, &number});
          break;
        default:
          console::prompt_line(fake.console, "", text);
          if (text.size() > console::kMaxEntryLength) std::abort();
          break;
      }
    }
  } catch (const console::BreakEnding&) {
  } catch (const base::RuntimeError& e) {
    if (e.number() != base::error::kInputPastEndOfFile) std::abort();
  }
}

void read_lines(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  static const std::vector<FieldKind> kinds[] = {
      {FieldKind::number},
      {FieldKind::text},
      {FieldKind::number, FieldKind::text, FieldKind::number},
      {},
  };
  for (const std::vector<FieldKind>& k : kinds) {
    const console::EntryReading reading = console::read_entry(line, k);
    if (reading.outcome == console::EntryOutcome::accepted && reading.values.size() != k.size()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const bool redirected = data[0] >= 128;
  const int row = 1 + (data[0] & 127) % 25;
  const int column = 1 + data[1] % 80;
  const std::vector<std::string> keys = keys_from(data + 2, size - 2);
  check_editor(row, column, keys);
  run_prompts(redirected, row, keys);
  read_lines(data + 2, size - 2);
  return 0;
}
