// The session's policy against the in-memory tty, read back through a terminal emulator:
// what the user sees after start, a resize, a resume and a window too small, and when keys
// come out of the bytes typed.
#include "terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <string>

#include "console/fake_keys.h"
#include "console/scan_codes.h"
#include "terminal/memory_tty.h"
#include "testing/terminal_emulator.h"

namespace terminal {
namespace {

using console::Screen;
using std::chrono::milliseconds;
using test_support::TerminalEmulator;

// The notice as the user reads it, cut at the window's edge.
std::string notice_for(int rows, int columns) {
  const std::string text = "Kalendro needs a window of 80x25; this one is " +
                           std::to_string(columns) + "x" + std::to_string(rows) + ".";
  return text.substr(0, static_cast<std::size_t>(columns));
}

// A screen the eye can check: a title on row 1 and a prompt on row 25.
Screen sample_screen() {
  Screen screen;
  screen.set_colors(15, 1);
  screen.clear_screen();
  screen.locate(1, 30);
  screen.put_text("Almanacatorium");
  screen.locate(25, 1);
  screen.put_text("Type the number of your choice");
  return screen;
}

// Everything the tty was sent from write `from` on, as a fresh terminal would show it: a
// terminal that lost its content after a resize or a stop shows only what came after.
std::string shown_since(const MemoryTty& tty, std::size_t from, int rows = 25, int columns = 80) {
  TerminalEmulator emulator(rows, columns);
  for (std::size_t i = from; i < tty.writes().size(); ++i) emulator.feed(tty.writes()[i]);
  return emulator.screen_dump();
}

bool shows_sample(const std::string& dump) {
  return dump.find("Almanacatorium") != std::string::npos &&
         dump.find("Type the number of your choice") != std::string::npos;
}

TEST(TerminalSessionTest, StartUpAndTheFirstFrameGoInOneWrite) {
  MemoryTty tty;
  const Screen screen = sample_screen();
  {
    TerminalSession session(tty, {});
    EXPECT_TRUE(tty.raw());
    EXPECT_TRUE(tty.writes().empty()) << "the start waits for the first frame";
    session.present(screen, 0);
    ASSERT_EQ(tty.writes().size(), 1u);
    TerminalEmulator emulator;
    emulator.feed(tty.writes()[0]);
    EXPECT_TRUE(shows_sample(emulator.screen_dump())) << emulator.screen_dump();
    EXPECT_FALSE(emulator.cursor_visible());
  }
  // Handed back at the end: raw mode off, cursor shown, wrapping on.
  EXPECT_FALSE(tty.raw());
  TerminalEmulator emulator;
  emulator.feed(tty.output());
  EXPECT_TRUE(emulator.cursor_visible());
  EXPECT_EQ(emulator.dec_mode(7), std::optional<bool>(true));
}

// The first frame takes the window over; a session that never drew one leaves the window as
// it found it, and still hands the terminal back.
TEST(TerminalSessionTest, EndingBeforeAnyFrameLeavesTheWindowAndHandsBack) {
  MemoryTty tty;
  { TerminalSession session(tty, {}); }
  TerminalEmulator emulator;
  emulator.feed(std::string(80, 'x'));  // what stood in the window before
  emulator.feed(tty.output());
  EXPECT_EQ(emulator.row_text(1), std::string(80, 'x'));
  EXPECT_TRUE(emulator.cursor_visible());
  EXPECT_FALSE(tty.raw());
}

TEST(TerminalSessionTest, WindowBelow80x25ShowsTheNoticeOnceUntilItGrows) {
  struct Case {
    const char* name;
    TtySize size;
    bool notice;
  };
  const Case cases[] = {
      {"one row short", {24, 80}, true}, {"one column short", {25, 79}, true},
      {"tiny", {3, 10}, true},           {"exactly 80x25", {25, 80}, false},
      {"larger", {50, 132}, false},      {"size not known", {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTty tty(c.size);
    TerminalSession session(tty, {});
    Screen screen = sample_screen();
    session.present(screen, 0);
    const int rows = c.size.rows > 0 ? c.size.rows : 25;
    const int columns = c.size.columns > 0 ? c.size.columns : 80;
    const std::string dump = shown_since(tty, 0, rows, columns);
    EXPECT_EQ(dump.find(notice_for(rows, columns)) != std::string::npos, c.notice) << dump;
    if (!c.notice) {
      EXPECT_TRUE(shows_sample(dump)) << dump;
      continue;
    }
    EXPECT_FALSE(shows_sample(dump));
    // Frames while the window is small change nothing the user sees.
    const std::size_t writes = tty.writes().size();
    screen.locate(12, 1);
    screen.put_text("changed");
    session.present(screen, 0);
    EXPECT_EQ(tty.writes().size(), writes);

    // Another size too small: the notice says the new one.
    tty.resize({c.size.rows, c.size.columns - 1});
    (void)session.poll();
    const std::string resized = shown_since(tty, writes, rows, columns - 1);
    EXPECT_NE(resized.find(notice_for(rows, columns - 1)), std::string::npos) << resized;

    tty.resize({25, 80});
    (void)session.poll();
    const std::string grown = shown_since(tty, writes);
    EXPECT_TRUE(shows_sample(grown)) << grown;
    EXPECT_NE(grown.find("changed"), std::string::npos) << "the last frame, not an old one";
  }
}

// After a resize or a resume the terminal may show anything: the whole screen is sent again,
// without waiting for the program's next frame; once a report stands over the screen, no more.
TEST(TerminalSessionTest, ResizeAndResumeRedrawTheWholeScreen) {
  struct Case {
    const char* name;
    void (*change)(MemoryTty&);
  };
  const Case cases[] = {
      {"resize",
       [](MemoryTty& tty) {
         tty.resize({30, 100});
       }},
      {"resume", [](MemoryTty& tty) { tty.stop_and_continue(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTty tty;
    TerminalSession session(tty, {});
    const Screen screen = sample_screen();
    session.present(screen, 0);
    session.present(screen, 0);
    const std::size_t before = tty.writes().size();
    ASSERT_EQ(before, 1u) << "an unchanged frame sends nothing";

    c.change(tty);
    const std::size_t after_change = tty.writes().size();
    EXPECT_TRUE(session.poll().text().empty());
    EXPECT_TRUE(tty.raw());
    const std::string redrawn = shown_since(tty, after_change);
    EXPECT_TRUE(shows_sample(redrawn)) << redrawn;

    session.prepare_for_report(screen);
    const std::size_t reported = tty.writes().size();
    c.change(tty);
    EXPECT_TRUE(session.poll().text().empty());
    EXPECT_TRUE(tty.raw());
    EXPECT_FALSE(shows_sample(shown_since(tty, reported)));
  }
}

// Keys come out only when complete; a lone Escape waits for the decoder's delay, which the
// session measures from the last byte read, not from the first.
TEST(TerminalSessionTest, EscapeBecomesEscOnlyAfterTheInputWasQuietForTheDelay) {
  const milliseconds delay = KeyDecoder::kEscapeDelay;
  const std::string up = console::extended_key(console::scan::kUp);
  struct Step {
    milliseconds pause;  // before the bytes
    std::string bytes;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    milliseconds quiet;  // after the last bytes, before the last poll
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"lone Escape, once quiet", {{milliseconds(0), "\x1b"}}, delay, {"\x1b"}},
      {"lone Escape, not yet", {{milliseconds(0), "\x1b"}}, delay - milliseconds(1), {}},
      {"sequence split within the delay",
       {{milliseconds(0), "\x1b"}, {delay - milliseconds(1), "[A"}},
       milliseconds(0),
       {up}},
      {"three pieces, each within the delay",
       {{milliseconds(0), "\x1b"}, {delay - milliseconds(5), "["}, {delay - milliseconds(5), "A"}},
       milliseconds(0),
       {up}},
      {"delay counts from the last byte",
       {{milliseconds(0), "\x1b"}, {delay - milliseconds(5), "["}},
       delay - milliseconds(1),
       {}},
      {"Escape, a pause, then a letter",
       {{milliseconds(0), "\x1b"}, {delay, "a"}},
       milliseconds(0),
       {"\x1b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTty tty;
    TerminalSession session(tty, {});
    std::vector<std::string> keys;
    const auto take = [&] {
      for (auto key = session.poll(); !key.text().empty(); key = session.poll()) {
        keys.push_back(key.text());
      }
    };
    for (const Step& step : c.steps) {
      tty.advance(step.pause);
      take();
      tty.type(step.bytes);
      take();
    }
    tty.advance(c.quiet);
    take();
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(TerminalSessionTest, WaitReturnsWhenALoneEscapeIsDue) {
  MemoryTty tty;
  TerminalSession session(tty, {});
  tty.type("\x1b");
  EXPECT_TRUE(session.poll().text().empty());
  const auto start = tty.now();
  session.wait();  // with nothing more typed this would throw if it waited without limit
  EXPECT_EQ(tty.now() - start, KeyDecoder::kEscapeDelay);
  EXPECT_EQ(session.poll().text(), "\x1b");
}

TEST(TerminalSessionTest, RedirectedInputIsOneKeyPerByteReadNoFurtherThanTaken) {
  MemoryTty tty;
  tty.set_input_redirected(true);
  TerminalSession session(tty, {});
  EXPECT_TRUE(session.redirected());
  tty.type("\x1b[A\r");
  tty.end_input();
  session.wait();
  EXPECT_EQ(session.poll().text(), "\x1b");
  EXPECT_EQ(tty.unread(), 3u);
  session.discard_typeahead();  // a script is not typeahead
  for (const std::string key : {"[", "A", "\r"}) EXPECT_EQ(session.poll().text(), key);
  const auto end = session.poll();
  EXPECT_TRUE(end.text().empty());
  EXPECT_TRUE(end.end_of_input);
}

TEST(TerminalSessionTest, DiscardDropsTypedKeysAndHalfASequence) {
  MemoryTty tty;
  TerminalSession session(tty, {});
  tty.type("12\x1b[");
  EXPECT_EQ(session.poll().text(), "1");
  session.discard_typeahead();
  tty.type("A3");
  EXPECT_EQ(session.poll().text(), "A");
  EXPECT_EQ(session.poll().text(), "3");
  EXPECT_TRUE(session.poll().text().empty());
}

TEST(TerminalSessionTest, KeyboardThatGoesAwayEndsTheInput) {
  MemoryTty tty;
  TerminalSession session(tty, {});
  tty.type("1");
  tty.end_input();
  EXPECT_EQ(session.poll().text(), "1");
  EXPECT_TRUE(session.poll().end_of_input);
  session.wait();  // returns at once
}

}  // namespace
}  // namespace terminal
