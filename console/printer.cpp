/*
 * Places items on a Screen, keeping each one whole where a row can hold it, then applies the
 * ending. Text and numbers share print_item; numbers arrive with their trailing blank, which
 * therefore counts in the fit check. The screen's cursor is the only state carried between calls.
 */
#include "console/printer.h"

#include "console/screen.h"

namespace console {
namespace {

constexpr int kZoneWidth = 14;
// Column 57 is 1 + 4 * 14; from there on a zone ending ends the line instead of padding.
constexpr int kLastZoneColumn = 57;

void print_item(Screen& screen, std::string_view item, PrintEnding ending) {
  const int room = Screen::kColumns + 1 - screen.column();
  // An item is never split across the line end: it moves whole unless it starts the line.
  if (static_cast<int>(item.size()) > room && screen.column() != 1) screen.new_line();
  screen.put_text(item);
  switch (ending) {
    case PrintEnding::stay:
      break;
    case PrintEnding::zone:
      if (screen.column() >= kLastZoneColumn) {
        screen.new_line();
        break;
      }
      // Pads at least one blank, so a cursor already on a zone start, such as 15, moves on to 29.
      do {
        screen.put_char(' ');
      } while ((screen.column() - 1) % kZoneWidth != 0);
      break;
    case PrintEnding::line:
      screen.new_line();
      break;
  }
}

}  // namespace

void print_text(Screen& screen, std::string_view text, PrintEnding ending) {
  print_item(screen, text, ending);
}

void print_integer(Screen& screen, std::int16_t value, PrintEnding ending) {
  print_item(screen, number_text(value) + ' ', ending);
}

void print_single(Screen& screen, float value, PrintEnding ending) {
  print_item(screen, number_text(value) + ' ', ending);
}

void tab_to(Screen& screen, int column) {
  // Columns past the row wrap around: 81 becomes 1 and 100 becomes 20.
  const int target = column <= 0 ? 1 : (column - 1) % Screen::kColumns + 1;
  if (screen.column() > target) screen.new_line();
  while (screen.column() < target) screen.put_char(' ');
}

}  // namespace console
