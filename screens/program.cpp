#include "screens/program.h"

#include "base/runtime_error.h"
#include "console/ending.h"
#include "screens/menu.h"

namespace screens {

void run_kalendro(console::Console& con, eventfile::Files& files) {
  main_menu(con, files);
  con.set_colors(7, 0);
  con.clear_screen();
  // Frames reach the terminal only at key waits; the last one must be shown before the end.
  con.present();
  console::end_program();
}

}  // namespace screens
