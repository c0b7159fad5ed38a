/*
 * Runs the main menu and supplies the title and blank-line helpers that the other screens share.
 * main_menu draws the menu, waits for one key, runs the chosen screen to its end and draws
 * everything again, because that screen has overwritten it. The key is held in an optional that is
 * empty exactly while the menu is waiting.
 */
#include "screens/menu.h"

#include <optional>
#include <string>

#include "screens/add_screen.h"
#include "screens/delete_screen.h"
#include "screens/list_screen.h"

namespace screens {

namespace {

using console::PrintEnding;

constexpr int kMenuForeground = 15;
constexpr int kMenuBackground = 1;
constexpr float kChoiceExit = 4;

void print_menu_choice(console::Console& con, std::string_view text) {
  // The empty text moves the cursor to the next print zone, column 15, so a choice with 14 leading
  // blanks shows its number in column 29.
  con.print_text("", PrintEnding::zone);
  con.print_text(text, PrintEnding::line);
}

}  // namespace

void main_menu(console::Console& con, eventfile::Files& files) {
  float choice = 0;
  std::optional<console::Key> key;
  console::Key chosen_key;
  con.set_colors(kMenuForeground, kMenuBackground);
  while (choice != kChoiceExit) {
    con.clear_screen();
    show_menu(con);
    // Sleep between polls rather than spin: the keyboard wakes us when a key may be there.
    while (!key) {
      key = con.poll_key();
      if (!key) con.wait_for_key();
    }
    chosen_key = *key;
    // Compares whole keys and not just codes, so an extended key with scan code 49 is not taken
    // for "1".
    if (chosen_key == console::Key::character('1')) {
      list_events(con, files);
    } else if (chosen_key == console::Key::character('2')) {
      add_event(con, files);
    } else if (chosen_key == console::Key::character('3')) {
      delete_events(con, files);
    } else {
      choice = kChoiceExit;  // "4" and every other key, extended keys included
    }
    // Without this the wait loop would be skipped and the same screen would run again and again.
    key.reset();
  }
}

void show_menu(console::Console& con) {
  con.tab_to(22);
  con.print_text(kBannerLine, PrintEnding::line);
  con.tab_to(21);
  con.print_text(kNoticeLine, PrintEnding::line);
  print_empty_lines(con, 1);
  con.tab_to(35);
  con.print_text(con.date_text(), PrintEnding::line);
  print_empty_lines(con, 2);
  con.tab_to(14);
  con.print_text("|   This is Kalendro, the program that adds and   |", PrintEnding::line);
  con.tab_to(14);
  con.print_text("|               deletes your events.              |", PrintEnding::line);
  print_empty_lines(con, 3);
  con.print_text("", PrintEnding::zone);
  con.print_text("  Do you wish to:", PrintEnding::line);
  print_empty_lines(con, 1);
  print_menu_choice(con, "              1. List events");
  print_empty_lines(con, 1);
  print_menu_choice(con, "              2. Add an event");
  print_empty_lines(con, 1);
  print_menu_choice(con, "              3. Delete an event");
  print_empty_lines(con, 1);
  print_menu_choice(con, "              4. Exit Kalendro");
  // Ending the line leaves the cursor at row 24, column 1 while the menu waits.
  con.locate(23, 25);
  con.print_text("Type the number of your choice", PrintEnding::line);
}

void show_title_line(console::Console& con) {
  con.tab_to(21);
  con.print_text(kTitleText, PrintEnding::stay);
  // The 49-character title from column 21 and the 10-character date end in column 79, so the text
  // does not fill the row and only the line ending moves the cursor down.
  con.print_text(con.date_text(), PrintEnding::line);
}

void print_empty_lines(console::Console& con, int count) {
  for (int i = 0; i < count; ++i) con.print_text("", PrintEnding::line);
}

}  // namespace screens
