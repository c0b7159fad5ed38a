/*
 * Asks for month, day, year and description, shows them again, and on a yes puts the event into
 * the file. Control runs straight through with no way back to an earlier field. The numbers stay
 * as typed until the answer, and only then is the month checked. The cursor carries over from step
 * to step, so each tab and empty line depends on what was printed before it.
 */
#include "screens/add_screen.h"

#include <cmath>
#include <string>

#include "console/prompt_input.h"
#include "console/text_ops.h"
#include "eventfile/event_record.h"
#include "eventfile/insertion.h"
#include "screens/menu.h"
#include "screens/month_names.h"

namespace screens {

namespace {

using console::PrintEnding;

constexpr std::string_view kAddingHeading = "|   Adding event   |";

void show_adding_heading(console::Console& con) {
  con.clear_screen();
  show_title_line(con);
  print_empty_lines(con, 3);
  con.tab_to(28);
  con.print_text(kAddingHeading, PrintEnding::line);
  print_empty_lines(con, 3);
}

// The comparison with floor refuses fractions: 2.5 is in range but not equal to 2.
bool is_month_number(float month) {
  return month >= 1 && month <= 12 && month == std::floor(month);
}

}  // namespace

void add_event(console::Console& con, eventfile::Files& files) {
  float month = 0;
  float day = 0;
  float year = 0;
  std::string description;
  std::string name;
  std::string answer;
  std::string discarded;

  show_adding_heading(con);
  con.tab_to(16);
  con.print_text("Type the month of the event (1-12) and hit enter", PrintEnding::line);
  con.tab_to(37);
  // A float takes fractions, so the confirmation can show them as typed. Enter alone leaves 0,
  // which is_month_number refuses later.
  console::prompt_input(con, " ", false, {&month});
  print_empty_lines(con, 1);
  con.tab_to(17);
  con.print_text("Type the day of the event (1-31) and hit enter", PrintEnding::line);
  con.tab_to(37);
  console::prompt_input(con, " ", false, {&day});
  print_empty_lines(con, 2);
  con.tab_to(8);
  con.print_text("Type the year the event first occurred (1800-2099) and hit enter",
                 PrintEnding::line);
  print_empty_lines(con, 1);
  con.tab_to(13);
  con.print_text("(If you do not wish to enter the year, just hit enter)", PrintEnding::line);
  con.tab_to(36);
  console::prompt_input(con, " ", false, {&year});
  print_empty_lines(con, 2);
  con.print_text("   Type a description of the event (Brindleton's Birthday, etc.) and hit enter",
                 PrintEnding::line);
  print_empty_lines(con, 1);
  con.tab_to(15);
  console::prompt_line(con, "", description);
  // Cut before the confirmation, so that the text shown is the text that will be stored.
  if (description.size() > eventfile::kDescriptionSize) {
    description = console::left_part(description, eventfile::kDescriptionSize);
  }

  show_adding_heading(con);
  con.print_text(kRuleLine, PrintEnding::line);
  print_empty_lines(con, 1);
  name = month_name(month);
  con.tab_to(30);
  con.print_text(name, PrintEnding::stay);
  con.print_text(" ", PrintEnding::stay);
  if (day != 0) con.print_single(day, PrintEnding::stay);
  // Only the year ends this line. Without one the first empty line below does, and everything
  // under the date stands one row higher.
  if (year != 0) con.print_single(year, PrintEnding::line);
  print_empty_lines(con, 2);
  con.tab_to(15);
  con.print_text(description, PrintEnding::line);
  print_empty_lines(con, 1);
  con.print_text(kRuleLine, PrintEnding::line);
  print_empty_lines(con, 3);
  con.tab_to(29);
  console::prompt_input(con, "Add this event (y/N)", true, {&answer});
  print_empty_lines(con, 1);

  if (answer == "Y" || answer == "y") {
    // Reached only after a yes; month 13 answered with n reads EVENT NOT ADDED instead.
    if (!is_month_number(month)) {
      con.tab_to(32);
      con.print_text("CANNOT ADD EVENT", PrintEnding::line);
    } else {
      // The record is built when insert_sorted calls for it, and an error raised in there leaves
      // before EVENT ADDED is printed.
      eventfile::insert_sorted(
          files, [&] { return eventfile::typed_event(month, day, year, description); });
      con.tab_to(34);
      con.print_text("EVENT ADDED", PrintEnding::line);
    }
  } else {
    con.tab_to(32);
    con.print_text("EVENT NOT ADDED", PrintEnding::line);
  }
  print_empty_lines(con, 1);
  con.tab_to(29);
  console::prompt_input(con, "Hit enter to continue", false, {&discarded});
}

}  // namespace screens
