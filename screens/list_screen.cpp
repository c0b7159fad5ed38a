/*
 * Lists the event file on the screen page by page. list_events draws the header, opens the file,
 * then takes records from an EventWalk, which also decides when a page is full. A page pause is
 * followed by a fresh header, so printing resumes on row 5. The file is closed before the final
 * pause.
 */
#include "screens/list_screen.h"

#include <optional>
#include <string>

#include "console/prompt_input.h"
#include "eventfile/event_record.h"
#include "eventfile/pager.h"
#include "screens/menu.h"
#include "screens/month_names.h"
#include "screens/record_access.h"

namespace screens {

namespace {

using console::PrintEnding;

void show_list_header(console::Console& con) {
  con.clear_screen();
  show_title_line(con);
  con.print_text("", PrintEnding::line);
  con.print_text("   Events:", PrintEnding::line);
  con.print_text("", PrintEnding::line);
}

void print_list_line(console::Console& con, const eventfile::EventRecord& record) {
  const std::string name = month_name(static_cast<float>(record.month));
  con.print_text("  ", PrintEnding::stay);
  con.print_text(name, PrintEnding::stay);
  con.print_integer(record.day, PrintEnding::stay);
  if (record.year != 0) con.print_integer(record.year, PrintEnding::stay);
  // The description starts in column 24 whatever the width of the date: a 25-character date such
  // as "  September-32768 -32768 " loses its last digit to it.
  con.locate(std::nullopt, 24);
  con.print_text(eventfile::description_text(record), PrintEnding::line);
}

}  // namespace

void list_events(console::Console& con, eventfile::Files& files) {
  eventfile::EventRecord record;
  std::string answer;

  show_list_header(con);
  eventfile::RecordFile file = eventfile::open_record_file(files, eventfile::kEventFileName);
  EventWalk walk(file, eventfile::Pager::list_screen());
  while (walk.next(record)) {
    // Record 2 is the first one listed, so this text appears at most once, and the walk still goes
    // on to later records.
    if (walk.number() == 2 && record.month == 0) {
      con.tab_to(30);
      con.print_text("< No events in file >", PrintEnding::line);
    }
    if (record.month != 0) print_list_line(con, record);
    if (walk.after(record) == eventfile::Pause::new_page) {
      con.locate(25, 22);
      console::prompt_input(con, "(more events, press enter to display)", false, {&answer});
      show_list_header(con);
    }
  }
  eventfile::close_record_file(file);

  con.locate(25, 20);
  console::prompt_input(con, "(End of events, press enter to continue)", false, {&answer});
}

}  // namespace screens
