// kalendro_screenshot: runs Kalendro in an 80x25 pseudo-terminal on a small sample event
// file, drives it to its menu, list, add and delete screens, and turns what the terminal
// emulator shows into SVG images. --write DIR stores them; --check DIR compares them with
// the stored ones and fails on any difference, writing the current images to --out. The
// date on screen is replaced by a fixed text, so a stored image stays valid from day to day.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "testing/pty_harness.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
#include "tools/svg_screen.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::string_view kFixedDate = "03-07-1993";
constexpr milliseconds kWait(10000);

// One step towards a screen: type `keys`, then wait until `text` stands at row, column.
struct Step {
  std::string keys;
  int row;
  int column;
  std::string text;
};

struct Shot {
  std::string name;  // the file is NAME.svg
  std::string title;
  std::vector<Step> steps;
};

const Step kMenuShown{"", 23, 25, "Type the number of your choice"};

std::vector<Shot> shots() {
  return {
      {"menu", "Kalendro: the main menu", {kMenuShown}},
      {"list",
       "Kalendro: the event list",
       {kMenuShown, {"1", 25, 20, "(End of events, press enter to continue)"}}},
      {"add",
       "Kalendro: adding an event",
       {kMenuShown,
        {"2", 9, 16, "Type the month of the event"},
        {"4\r12\r1961\rBrindleton's Birthday", 24, 15, "Brindleton's Birthday"}}},
      {"delete",
       "Kalendro: deleting an event",
       {kMenuShown, {"3", 24, 13, "(If you do not wish to delete an event, just hit enter)"}}},
  };
}

std::string sample_file() {
  return test_support::zero_record() + test_support::record_bytes(1, 1, 0, "New Year's Day") +
         test_support::record_bytes(2, 14, 1987, "Wedding anniversary") +
         test_support::record_bytes(3, 7, 1990, "First day at the mill") +
         test_support::record_bytes(5, 1, 0, "Market day") +
         test_support::record_bytes(7, 4, 0, "Summer f\x88te") +
         test_support::record_bytes(9, 23, 1958, "Aunt Hilda's birthday") +
         test_support::record_bytes(12, 24, 0, "Lights in the square");
}

tools::ScreenGrid capture(const test_support::PtySession& session) {
  tools::ScreenGrid grid;
  for (int row = 1; row <= grid.rows; ++row) {
    for (int column = 1; column <= grid.columns; ++column) {
      const test_support::Cell cell = session.cell(row, column);
      tools::ScreenCell& out = grid.at(row, column);
      out.glyph = cell.glyph.empty() ? " " : cell.glyph;
      out.foreground = cell.foreground;
      out.background = cell.background;
    }
  }
  grid.cursor_visible = session.cursor_visible();
  grid.cursor_row = session.cursor_row();
  grid.cursor_column = session.cursor_column();
  return grid;
}

// The screen the shot leads to, its date masked; throws with the screen when a step's
// text does not appear.
tools::ScreenGrid take(const std::string& binary, const Shot& shot) {
  test_support::TempDirectory dir;
  test_support::write_file(dir.file("reminder.dat"), sample_file());
  test_support::PtySession session;
  test_support::RunOptions options;
  options.cwd = dir.path();
  if (!session.start(binary, options)) throw std::runtime_error(session.error());
  for (const Step& step : shot.steps) {
    if (!step.keys.empty()) session.send(step.keys);
    if (!session.wait_for_text(step.row, step.column, step.text, kWait)) {
      throw std::runtime_error(shot.name + ": \"" + step.text + "\" did not appear at row " +
                               std::to_string(step.row) + ", column " +
                               std::to_string(step.column) + "\n" + session.screen_dump());
    }
  }
  session.settle();
  tools::ScreenGrid grid = capture(session);
  tools::mask_dates(grid, kFixedDate);
  return grid;
}

std::string dump(const tools::ScreenGrid& grid) {
  std::string text;
  for (int row = 1; row <= grid.rows; ++row) text += grid.row_text(row) + "|\n";
  return text;
}

int usage() {
  std::cerr << "usage: kalendro_screenshot --binary KALENDRO (--write DIR | --check DIR "
               "[--out DIR])\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary;
  std::string write_dir;
  std::string check_dir;
  std::string out_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--binary") {
      binary = fs::absolute(argv[i + 1]).string();  // the program runs in its own directory
    } else if (flag == "--write") {
      write_dir = argv[i + 1];
    } else if (flag == "--check") {
      check_dir = argv[i + 1];
    } else if (flag == "--out") {
      out_dir = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (argc % 2 == 0 || binary.empty() || write_dir.empty() == check_dir.empty()) return usage();

  int stale = 0;
  try {
    for (const Shot& shot : shots()) {
      const tools::ScreenGrid grid = take(binary, shot);
      const std::string svg = tools::to_svg(grid, shot.title);
      const std::string file = shot.name + ".svg";
      if (!write_dir.empty()) {
        fs::create_directories(write_dir);
        test_support::write_file((fs::path(write_dir) / file).string(), svg);
        std::cout << "wrote " << (fs::path(write_dir) / file).string() << "\n";
        continue;
      }
      if (test_support::read_file((fs::path(check_dir) / file).string()) == svg) {
        std::cout << file << ": matches the program\n";
        continue;
      }
      ++stale;
      std::cout << file << ": differs from what the program draws now:\n" << dump(grid);
      if (!out_dir.empty()) {
        fs::create_directories(out_dir);
        test_support::write_file((fs::path(out_dir) / file).string(), svg);
        std::cout << "the current image is in " << (fs::path(out_dir) / file).string() << "\n";
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "kalendro_screenshot: " << e.what() << "\n";
    return 1;
  }
  if (stale > 0) {
    std::cout << stale << " image(s) out of date: run tools/update-screenshots.sh\n";
    return 1;
  }
  return 0;
}
