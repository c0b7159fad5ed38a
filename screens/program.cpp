#include "screens/program.h"

#include "base/runtime_error.h"
#include "console/ending.h"
#include "screens/menu.h"

namespace screens {

void run_kalendro(console::Console& console, eventfile::Files& files) {
  main_menu(console, files);
  console.set_colors(7, 0);
  console.clear_screen();
  // Frames reach the terminal only at key waits; the last one must be shown before the end.
  console.present();
  console::end_program();
}

}  // namespace screens
