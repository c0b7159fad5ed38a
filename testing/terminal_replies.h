// Everything a terminal may send that is not a key: replies to questions the program never
// asks (another program on the same terminal may have asked), reports and paste markers.
// None of them may become a key, however they are split across reads.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct TerminalReply {
  const char* name;
  std::string bytes;
};

inline const std::vector<TerminalReply>& terminal_replies() {
  static const std::vector<TerminalReply> replies = {
      {"OSC colour ended by BEL", "\x1b]11;rgb:ffff/ffff/dddd\x07"},
      {"OSC colour ended by ST", "\x1b]10;rgb:0000/0000/0000\x1b\\"},
      {"OSC title with UTF-8", "\x1b]2;caf\xc3\xa9 1\x07"},
      {"OSC palette entry", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
      {"8-bit OSC",
       "\x9d"
       "11;rgb:ffff/ffff/dddd\x9c"},
      {"UTF-8 C1 OSC",
       "\xc2\x9d"
       "11;rgb:ffff/ffff/dddd\xc2\x9c"},
      {"UTF-8 C1 OSC ended by BEL",
       "\xc2\x9d"
       "2;caf\xc3\xa9\x07"},
      {"8-bit DCS",
       "\x90"
       "1$r0;1m\x9c"},
      {"DCS setting report", "\x1bP1$r0;1m\x1b\\"},
      {"DCS version", "\x1bP>|xterm(390)\x1b\\"},
      {"DCS capability", "\x1bP1+r636f6c6f7273=323536\x1b\\"},
      {"APC", "\x1b_Gi=31;OK\x1b\\"},
      {"PM", "\x1b^private\x1b\\"},
      {"SOS", "\x1bXstart of string 12\x07"},
      {"X10 mouse press", "\x1b[M !!"},
      {"X10 mouse far corner", "\x1b[M#\xff\xff"},
      {"X10 mouse with digits", "\x1b[M 12"},
      {"SGR mouse press", "\x1b[<0;10;5M"},
      {"SGR mouse release", "\x1b[<0;10;5m"},
      {"SGR mouse wheel", "\x1b[<65;200;50M"},
      {"urxvt mouse", "\x1b[32;10;5M"},
      {"paste start", "\x1b[200~"},
      {"paste end", "\x1b[201~"},
      {"focus in", "\x1b[I"},
      {"focus out", "\x1b[O"},
      {"cursor position report", "\x1b[12;40R"},
      {"cursor position report at the end", "\x1b[25;80R"},
      // Row 2 with a column that is also a modifier: F3 with Ctrl would be "CSI 1;5R".
      {"cursor position report at row 2", "\x1b[2;5R"},
      {"8-bit cursor position report",
       "\x9b"
       "12;40R"},
      {"UTF-8 C1 cursor position report",
       "\xc2\x9b"
       "12;40R"},
      {"primary attributes, long", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
      {"secondary attributes", "\x1b[>41;390;0c"},
      {"private mode report", "\x1b[?7;1$y"},
      {"ANSI mode report", "\x1b[4;2$y"},
  };
  return replies;
}

}  // namespace test_support
