// The main menu and the pieces every other screen shares. main_menu sets bright white on
// blue, draws the menu and runs the screen of key 1, 2 or 3, until any other key is pressed;
// it returns with the menu still on the screen. show_title_line prints the title and today's
// date on the cursor's row and ends that row.
#pragma once

#include <string_view>

#include "console/console.h"
#include "eventfile/record_file.h"

namespace screens {

inline constexpr std::string_view kBannerLine = "       Almanacatorium v1.3";
inline constexpr std::string_view kNoticeLine = "A date-reminder for your yearly events";
inline constexpr std::string_view kTitleText = "Kalendro   --    Add and delete events           ";
// The rule above and below the event on the add and delete confirmation forms.
inline constexpr std::string_view kRuleLine =
    "   -----------------------------------------------------------------------";

void main_menu(console::Console& con, eventfile::Files& files);
// Expects the screen just cleared, cursor at row 1, column 1.
void show_menu(console::Console& con);
void show_title_line(console::Console& con);
// `count` empty lines: each ends the cursor's row.
void print_empty_lines(console::Console& con, int count);

}  // namespace screens
