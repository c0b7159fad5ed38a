// The renderer: turns the cell screen into terminal bytes. It remembers the frame it last
// sent and writes only what changed, with the fewest cursor moves and colour changes it can
// find. Every cell goes out as its code page 437 glyph (UTF-8, or an ASCII stand-in when the
// terminal's codeset is not UTF-8): no cell content ever reaches the terminal as a control
// byte or an escape sequence. Autowrap is off while drawing, so the bottom-right cell never
// scrolls the terminal. Pure: it produces bytes, the caller writes them.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

struct RenderOptions {
  bool truecolor = false;  // exact VGA colours as 24-bit SGR; otherwise the 16 ANSI colours
  bool utf8 = true;        // glyphs in UTF-8; otherwise ASCII stand-ins
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options);

  // Taken once at start: clears the whole window and hides the cursor.
  std::string start();
  // From the last frame sent to `screen`, sounding `bells`. Empty when nothing changed.
  std::string frame(const Screen& screen, int bells);
  // The terminal no longer shows the last frame (resize, resume): the next frame is full.
  void invalidate();
  // Shown instead of the screen while the window is smaller than 80x25.
  std::string too_small(int rows, int columns);
  // Before plain text is written over the screen: the frame brought up to date, the cursor
  // at the model's cursor, colours and autowrap back to the terminal's defaults.
  std::string before_report(const Screen& screen);
  // Hands the terminal back: cursor shape default and shown, colours reset, autowrap on.
  std::string finish();

 private:
  struct State;
  RenderOptions options_;
  // Implementation fields are the renderer's own; see renderer.cpp.
};

}  // namespace console
