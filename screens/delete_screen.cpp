/*
 * Lists the events of a file page by page, asks at each pause for the number of one event, and
 * removes that event once the user has confirmed it. delete_events runs the loop: it takes records
 * from an EventWalk, prints those whose month is not 0, and lets the walk decide when to pause.
 * ask_record_number filters what is typed, and confirm_delete reads the chosen record through the
 * same open file before it changes anything. Event number n on the screen is record n + 1 of the
 * file, so each step between screen and file has to make that shift.
 */
#include "screens/delete_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "console/prompt_input.h"
#include "eventfile/deletion.h"
#include "eventfile/event_record.h"
#include "eventfile/pager.h"
#include "screens/menu.h"
#include "screens/month_names.h"
#include "screens/record_access.h"

namespace screens {

namespace {

using console::PrintEnding;

constexpr std::string_view kNumberPrompt =
    "(If you do not wish to delete an event, just hit enter)  ";

void show_delete_heading(console::Console& con) {
  con.clear_screen();
  show_title_line(con);
  print_empty_lines(con, 1);
  con.print_text("Record #     Date             Event comment", PrintEnding::line);
  print_empty_lines(con, 1);
}

void print_numbered_line(console::Console& con, float record_number,
                         const eventfile::EventRecord& record) {
  const std::string name = month_name(static_cast<float>(record.month));
  con.print_single(record_number - 1, PrintEnding::stay);
  // Moving to a fixed column starts the date at 7 whatever the width of the number; a longer
  // number loses its tail under the date.
  con.locate(std::nullopt, 7);
  con.print_text(name, PrintEnding::stay);
  con.print_integer(record.day, PrintEnding::stay);
  // Year 0 means an event without a year, so nothing follows the day.
  if (record.year != 0) con.print_integer(record.year, PrintEnding::stay);
  con.locate(std::nullopt, 28);
  con.print_text(eventfile::description_text(record), PrintEnding::line);
}

// A number the user may confirm: it names a whole record of the file other than record 1,
// and one that the listing can reach.
bool names_a_record(float typed_number, float count) {
  // The typed number becomes a record number before it is compared. With 4 whole records 3 passes
  // (3 + 1 = 4) and 4 is refused; a count of 2.7 is floored to 2, which leaves only number 1.
  return typed_number == std::floor(typed_number) &&
         typed_number + 1 <= std::min(std::floor(count), kLastCountedRecord);
}

// The selection prompt. 0 and negative numbers come back as typed; a positive number that
// names no record is refused on the next row and the prompt comes again from column 1, the
// way a refused entry is asked again.
float ask_record_number(console::Console& con, float count) {
  float typed_number = 0;
  console::prompt_input(con, kNumberPrompt, false, {&typed_number});
  while (typed_number > 0 && !names_a_record(typed_number, count)) {
    con.print_text(kNoSuchEvent, PrintEnding::line);
    console::prompt_input(con, kNumberPrompt, false, {&typed_number});
  }
  return typed_number;
}

}  // namespace

void delete_events(console::Console& con, eventfile::Files& files) {
  eventfile::EventRecord record;
  float typed_number = 0;
  std::int16_t end_month = 0;

  show_delete_heading(con);
  {
    eventfile::RecordFile file = eventfile::open_record_file(files, eventfile::kEventFileName);
    EventWalk walk(file, eventfile::Pager::delete_screen());
    while (walk.next(record)) {
      // Numbers follow the position in the file, so a record with month 0 is not shown but still
      // uses up a number.
      if (record.month != 0) print_numbered_line(con, walk.number(), record);
      const eventfile::Pause pause = walk.after(record);
      if (pause == eventfile::Pause::new_page) {
        print_empty_lines(con, 1);
        con.tab_to(24);
        con.print_text("(more events, hit enter to view)", PrintEnding::line);
      }
      if (pause == eventfile::Pause::none) continue;
      con.locate(23, 10);
      con.print_text("Type the record number of an event to delete, then hit enter",
                     PrintEnding::line);
      con.tab_to(13);
      typed_number = ask_record_number(con, walk.count());
      if (typed_number > 0) {
        // The file must still be open here, because confirm_delete reads from it. The loop ends
        // afterwards, since a removal may have moved the records that the walk would read next.
        confirm_delete(con, files, file, typed_number);
        break;
      }
      // Only a new page clears the screen; after the other kind of pause the list goes on below
      // the prompt.
      if (pause == eventfile::Pause::new_page) show_delete_heading(con);
    }
    // confirm_delete fills a record of its own, so this is the month the walk read last, before
    // any removal.
    end_month = record.month;
    eventfile::close_record_file(file);
  }
  if (end_month == 0) eventfile::compact_file(files);
}

void confirm_delete(console::Console& con, eventfile::Files& files,
                    eventfile::RecordFile& event_file, float typed_number) {
  eventfile::EventRecord record;
  std::string name;
  std::string answer;
  std::string discarded;

  con.clear_screen();
  show_title_line(con);
  print_empty_lines(con, 3);
  con.tab_to(27);
  con.print_text("|   Deleting event   |", PrintEnding::line);
  print_empty_lines(con, 3);
  con.print_text(kRuleLine, PrintEnding::line);
  print_empty_lines(con, 1);
  read_record(event_file, typed_number + 1, record);
  name = month_name(static_cast<float>(record.month));
  con.tab_to(30);
  con.print_text(name, PrintEnding::stay);
  con.print_text(" ", PrintEnding::stay);
  con.print_integer(record.day, PrintEnding::stay);
  // Without a year the row is not ended here, so the first of the empty lines below ends it and
  // the rest of the screen sits one row higher.
  if (record.year != 0) con.print_integer(record.year, PrintEnding::line);
  print_empty_lines(con, 2);
  con.tab_to(15);
  con.print_text(eventfile::description_text(record), PrintEnding::line);
  print_empty_lines(con, 1);
  con.print_text(kRuleLine, PrintEnding::line);
  print_empty_lines(con, 3);
  con.tab_to(28);
  console::prompt_input(con, "Delete this event (y/n)", true, {&answer});
  print_empty_lines(con, 1);

  if (answer == "Y" || answer == "y") {
    // The record shown goes along with its number, so the removal can tell whether that place
    // still holds the same event.
    if (eventfile::remove_record(files, record_number(typed_number + 1), record) ==
        eventfile::Removal::removed) {
      con.tab_to(33);
      con.print_text("EVENT DELETED", PrintEnding::line);
    } else {
      con.tab_to(22);
      con.print_text(kEventsChanged, PrintEnding::line);
    }
  } else {
    con.tab_to(31);
    con.print_text("EVENT NOT DELETED", PrintEnding::line);
  }
  print_empty_lines(con, 1);
  con.tab_to(29);
  console::prompt_input(con, "Hit enter to continue", false, {&discarded});
}

}  // namespace screens
