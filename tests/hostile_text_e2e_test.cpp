// The real program fed values a hostile file, file name or argument could hold: terminal
// escape sequences (a window title, the clipboard, a cleared screen, a device query), 8-bit
// and UTF-8 C1 controls, bytes that are not UTF-8 and a very long value. Whatever a message
// on the terminal repeats of them, and whatever the listings and exports write, reaches the
// terminal without a single control code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_directory.h"
#include "tests/e2e_support.h"

namespace {

using namespace test_support;

// `name` only labels the failing case in the trace; `value` goes to the program as raw bytes,
// inside a file, a file name or an argument.
struct Hostile {
  const char* name;
  std::string value;
};

// The table is built on the first call and then shared by reference. No value holds a NUL, which
// would end a command-line argument early, or a slash, so each one can also serve as a single path
// component.
const std::vector<Hostile>& hostile_values() {
  // A hex escape takes in every hex digit that follows it, so "\x9b" and "2J" are separate
  // literals: written together, the 2 would become part of the escape. The last value puts its
  // escape sequence behind 3000 letters, so a message that cuts the value short is tested for
  // length and one that doesn't for both.
  static const std::vector<Hostile> values = {
      {"OSC title", "\x1b]2;PWNED\x07"},
      {"OSC 52 clipboard", "\x1b]52;c;cm0gLXJmIH4=\x1b\\"},
      {"CSI 2 J", "\x1b[2J\x1b[H"},
      {"DCS query", "\x1bP+q544e\x1b\\"},
      {"8-bit CSI",
       "\x9b"
       "2J"},
      {"UTF-8-encoded C1",
       "\xc2\x9b"
       "2J\xc2\x9d"},
      {"invalid UTF-8", "\xff\xfe\xc3("},
      {"very long", std::string(3000, 'A') + "\x1b[2J"},
  };
  return values;
}

// The first control code in what reached the terminal (line ends apart), or "".
std::string first_control(std::string_view bytes, bool tabs = false) {
  // Each round starts at the first byte of a character, because the end of the loop body skips the
  // continuation bytes. Otherwise the second byte of a good character would be taken for a stray
  // one.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // A CR counts as part of a line end only directly before LF. A CR alone would send the cursor
    // back to column 1 and let later text cover what was already shown, so it is reported.
    const bool line_end = b == '\n' || (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n');
    // DEL lies above the printable ASCII range, so the test for codes below 0x20 doesn't catch it
    // and it is named separately.
    if ((b < 0x20 && !line_end && !(tabs && b == '\t')) || b == 0x7F) {
      return "byte " + std::to_string(b) + " at " + std::to_string(i);
    }
    if (b < 0x80) continue;
    // UTF-8 only, and no C1 control (U+0080-U+009F, lead byte C2 then 80-9F) in it.
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    // Length 0 covers 0x80 to 0xC1, which can't begin a character. For "\x9b" followed by "2J", b
    // is 0x9B and the result is "a stray byte at 0". The size test also catches a sequence cut off
    // at the end, and it makes the reads of bytes[i + k] below stay inside the text.
    if (length == 0 || b > 0xF4 || i + length > bytes.size())
      return "a stray byte at " + std::to_string(i);
    for (std::size_t k = 1; k < length; ++k) {
      // A continuation byte has 10 as its top two bits. In "\xc3(" the second byte is 0x28, whose
      // masked value is 0x00, so the sequence is broken.
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        return "broken UTF-8 at " + std::to_string(i);
      }
    }
    // The pair C2 9B is U+009B, the two-byte form of the 8-bit CSI, and is refused although it is
    // valid UTF-8. From C2 A0 on the characters are printable ones such as ½ (C2 BD), which pass.
    if (b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) {
      return "a C1 control at " + std::to_string(i);
    }
    // The loop adds the remaining one, so a three-byte character moves `i` by three in all.
    i += length - 1;
  }
  return "";
}

// The helpers are public because the setup functions reach them through a plain HostileText
// reference. Each test body belongs to a class derived from this one, and C++ doesn't let it use
// protected members through a reference to the base.
class HostileText : public e2e::ProgramTest {
 public:
  void write(const std::string& name, const std::string& bytes) const {
    write_file((directory_ / name).string(), bytes);
  }
  void make_folder(const std::string& name) const {
    std::filesystem::create_directories(directory_ / name);
  }
};

// One place a message repeats an outside value: it makes the files it needs and returns the
// arguments that make the program complain about `v`.
struct Place {
  const char* name;
  // Called just before the program starts, with the scratch directory empty. It returns the
  // arguments without the program's own name.
  std::function<std::vector<std::string>(HostileText&, const std::string& v)> setup;
};

TEST_F(HostileText, NoMessageCarriesAControlCode) {
  const std::vector<Place> places = {
      {"a vCard's date",
       [](HostileText& t, const std::string& v) {
         // The value stands inside the digits of the date, so the field can't be read as a date
         // and the complaint has to quote it.
         t.write("e.vcf",
                 "BEGIN:VCARD\nVERSION:3.0\nFN:Eve\nN:;Eve;;;\nBDAY:19" + v + "901\nEND:VCARD\n");
         return std::vector<std::string>{"import", "e.vcf"};
       }},
      {"a vCard's quoted-printable date",
       [](HostileText& t, const std::string& v) {
         std::string encoded;
         // Every byte is written as =XX, so ESC becomes "=1B" and the file itself is plain ASCII:
         // the control codes appear only once the program decodes the field. The cast to unsigned
         // keeps a byte such as 0x9B from giving a negative index into kHex.
         for (const char c : v) {
           static constexpr char kHex[] = "0123456789ABCDEF";
           const auto b = static_cast<unsigned char>(c);
           encoded += {'=', kHex[b >> 4], kHex[b & 15]};
         }
         t.write("q.vcf", "BEGIN:VCARD\nVERSION:2.1\nN:;Q;;;\nBDAY;ENCODING=QUOTED-PRINTABLE:" +
                              encoded + "\nEND:VCARD\n");
         return std::vector<std::string>{"import", "q.vcf"};
       }},
      {"a vCard's character set",
       [](HostileText& t, const std::string& v) {
         t.write("c.vcf", "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=\"" + v + "\":;C;;;\nEND:VCARD\n");
         return std::vector<std::string>{"import", "c.vcf"};
       }},
      {"an iCalendar component",
       [](HostileText& t, const std::string& v) {
         t.write("e.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:" + v + "\r\nEND:VCALENDAR\r\n");
         return std::vector<std::string>{"import", "e.ics"};
       }},
      {"a CSV month",
       [](HostileText& t, const std::string& v) {
         t.write("e.csv", "month,day,year,description\r\n" + v + ",1,,x\r\n");
         return std::vector<std::string>{"import", "e.csv"};
       }},
      {"a missing input's name",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"import", v + ".vcf"};
       }},
      {"a bad input's name",
       [](HostileText& t, const std::string& v) {
         // Linux file systems commonly limit a name to 255 bytes, so the value is cut to 200
         // before the extension is added. Only the very long value is affected: it becomes 200
         // letters and loses its escape sequence.
         const std::string name = v.substr(0, 200) + ".vcf";
         t.write(name, "BEGIN:VCARD\nVERSION:3.0\nN:;Eve;;;\nBDAY:19x01\nEND:VCARD\n");
         return std::vector<std::string>{"import", name};
       }},
      {"a good input's name in the report",
       [](HostileText& t, const std::string& v) {
         const std::string name = v.substr(0, 200) + ".csv";
         t.write(name, "month,day,year,description\r\n5,5,,May\r\n");
         return std::vector<std::string>{"import", "--dry-run", name};
       }},
      {"an export's output",
       [](HostileText& t, const std::string& v) {
         t.write("reminder.dat", std::string(56, 'R') + record_bytes(5, 5, 0, "May"));
         // No folder "nowhere" is made, so the output can't be opened and the message has to
         // repeat the path. The event file written above gives the export something to write.
         return std::vector<std::string>{"export", "--format", "csv", "--output", "nowhere/" + v};
       }},
      {"a -C folder",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"-C", v, "list"};
       }},
      {"a -C folder without events",
       [](HostileText& t, const std::string& v) {
         t.make_folder(v.substr(0, 200));
         return std::vector<std::string>{"-C", v.substr(0, 200), "list"};
       }},
      {"a -C folder where add creates the file",
       [](HostileText& t, const std::string& v) {
         t.make_folder(v.substr(0, 200));
         return std::vector<std::string>{"-C", v.substr(0, 200), "add", "1/1", "x"};
       }},
      {"delete's text to match",
       [](HostileText& t, const std::string& v) {
         // The one event is "May", which none of the values matches, so the command reports the
         // text it looked for.
         t.write("reminder.dat", std::string(56, 'R') + record_bytes(5, 5, 0, "May"));
         return std::vector<std::string>{"delete", "--yes", "--match", v};
       }},
      {"add's description",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"add", "12/25", "x" + v};
       }},
      {"add's date",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"add", v, "x"};
       }},
      {"a long option",
       [](HostileText&, const std::string& v) { return std::vector<std::string>{"--" + v}; }},
      {"a short option",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"list", "-" + v};
       }},
      {"a command's long option",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"list", "--" + v + "=1"};
       }},
      {"a command", [](HostileText&, const std::string& v) { return std::vector<std::string>{v}; }},
      {"a help topic",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"help", v};
       }},
      {"an option's value",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"upcoming", "--days", v};
       }},
      {"a date option's value",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"upcoming", "--date", v};
       }},
      {"a format",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"list", "--format", v};
       }},
      {"an event number",
       [](HostileText&, const std::string& v) {
         return std::vector<std::string>{"delete", "--yes", v};
       }},
  };
  for (const Place& place : places) {
    for (const Hostile& h : hostile_values()) {
      SCOPED_TRACE(std::string(place.name) + ", " + h.name);
      const std::vector<std::string> args = place.setup(*this, h.value);
      // The exit status isn't compared here, because the places mix commands that fail with ones
      // that report success, such as the dry run.
      const Outcome got = run_command(args);
      // rfind from position 0 tests for a prefix. It also proves that something was said: an empty
      // screen would pass the two checks below.
      EXPECT_EQ(got.screen.rfind("kalendro: ", 0), 0u) << got.screen;
      EXPECT_EQ(first_control(got.screen), "") << got.screen;
      // The very long value alone is over 3000 bytes, so this holds only if messages shorten what
      // they repeat.
      EXPECT_LT(got.screen.size(), 1000u);
      // The contents go but the directory stays, as the next run uses it as its working directory.
      // A reminder.dat left by one place would change what the next one meets.
      for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        std::filesystem::remove_all(entry.path());
      }
    }
  }
}

TEST_F(HostileText, MessagesShowTheValueEscaped) {
  // BDAY is the fifth line of this card, hence "e.vcf:5" in the message. ESC is shown as \e and
  // BEL as \a.
  write("e.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Eve\nN:;Eve;;;\nBDAY:19\x1b]2;PWNED\x07"
        "901\n"
        "END:VCARD\n");
  EXPECT_EQ(run_command({"import", "e.vcf"}).screen,
            "kalendro: e.vcf:5: \"19\\e]2;PWNED\\a901\" is not a date\r\n");
  // The backslash in the name is itself doubled, so a name that really contains the characters \e
  // can't be mistaken for an escaped control code.
  EXPECT_EQ(run_command({"import", "\x1b[2J\\.vcf"}).screen,
            "kalendro: \\e[2J\\\\.vcf: No such file or directory\r\n");
  EXPECT_EQ(run_command({"list", "--format",
                         "\x9b"
                         "2J"})
                .screen,
            "kalendro: list: --format takes text, tsv or json, not '\\x9b2J'\r\n"
            "Try 'kalendro help list' for more information.\r\n");
  const Outcome added = run_command({"add", "1/1", "ok\xc2\x9b"});
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(added.screen,
            "kalendro: add: the description holds '\\u009b' (U+009B), which the event file's "
            "character set lacks; --nearest stores it as 'ok?'\r\n");
  // The name is 304 characters long; the message keeps 197 of them and adds three dots, 200 in
  // all.
  const std::string long_name = std::string(300, 'n') + ".vcf";
  const Outcome cut = run_command({"import", long_name});
  EXPECT_EQ(cut.screen.rfind("kalendro: " + std::string(197, 'n') + "...: ", 0), 0u) << cut.screen;
}

// Every code of the event file, control codes included, leaves as its glyph.
TEST_F(HostileText, ListingsAndExportsWriteGlyphsOnly) {
  std::string controls;
  // The codes are appended one at a time because 0x00 is among them, and a C string would end
  // there.
  for (const int code : {0x1B, 0x07, 0x0A, 0x0D, 0x09, 0x08, 0x00, 0x7F, 0x9B, 0x1C}) {
    controls += static_cast<char>(code);
  }
  // Both dates come shortly after the 2026-12-20 given to `upcoming`, so that command has events
  // to print too. One record has no year and the other has 1990.
  write_event_file(std::string(56, 'R') + record_bytes(12, 25, 0, "a" + controls + "]2;X") +
                   record_bytes(12, 26, 1990, "\x1b[2J" + controls));
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"list", "--format", "tsv"},
      {"list", "--format", "json"},
      {"upcoming", "--date", "2026-12-20"},
      {"export", "--format", "csv"},
      {"export", "--format", "json"},
      {"export", "--format", "ics"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.back());
    const Outcome got = run_command(args);
    EXPECT_EQ(got.status, 0) << got.screen;
    EXPECT_EQ(got.screen, "");
    // Finding the arrow shows that the code was translated and not just dropped. In UTF-8 it is E2
    // 86 90, which first_control accepts: 0x90 is a continuation byte there, not a C1 control.
    EXPECT_NE(got.out.find("\u2190"), std::string::npos) << got.out;  // ESC's glyph
    // CSV and iCalendar end their lines in CR LF; the TSV listing separates with tabs.
    EXPECT_EQ(first_control(got.out, args.back() == "tsv"), "") << got.out;
  }
}

}  // namespace
