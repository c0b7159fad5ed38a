#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<std::string>;

// Appended, not "literal" + std::string: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
std::string esc(std::string_view rest) { return std::string("\x1b").append(rest); }
std::string csi(std::string_view rest) { return std::string("\x1b[").append(rest); }
std::string ss3(std::string_view rest) { return std::string("\x1bO").append(rest); }
std::string ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

Keys take_all(KeyDecoder& decoder) {
  Keys keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

// Feeds `bytes` in pieces of `chunk` with no time passing between them, then lets the input
// go quiet.
Keys decode_in_chunks(std::string_view bytes, std::size_t chunk, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  Keys keys;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    decoder.feed(bytes.substr(at, chunk));
    for (auto& key : take_all(decoder)) keys.push_back(key);
  }
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  for (auto& key : take_all(decoder)) keys.push_back(key);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

std::string show(const Keys& keys) {
  std::string out;
  for (const auto& key : keys) {
    out += '[';
    for (const char c : key) out += std::to_string(static_cast<unsigned char>(c)) + ' ';
    out += ']';
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys expected;
};

// Every form of every key the decoder knows, and the ones it drops.
const std::vector<Case>& key_cases() {
  static const std::vector<Case> cases = {
      // Characters
      {"letter", "a", {"a"}},
      {"digit", "1", {"1"}},
      {"blank", " ", {" "}},
      {"tilde", "~", {"~"}},
      {"enter", "\r", {"\r"}},
      {"line feed", "\n", {"\n"}},
      {"tab", "\t", {"\t"}},
      {"ctrl+h backspace", "\b", {"\b"}},
      {"delete byte is backspace", "\x7f", {"\b"}},
      {"ctrl+c", "\x03", {"\x03"}},
      {"ctrl+z", "\x1a", {"\x1a"}},
      {"ctrl+backslash", "\x1c", {"\x1c"}},
      {"ctrl+2 null key", std::string(1, '\0'), {ext(3)}},
      {"two keys in one read", "12", {"1", "2"}},
      // F1-F12, unmodified
      {"F1 ss3", ss3("P"), {ext(59)}},
      {"F2 ss3", ss3("Q"), {ext(60)}},
      {"F3 ss3", ss3("R"), {ext(61)}},
      {"F4 ss3", ss3("S"), {ext(62)}},
      {"F1 vt220", csi("11~"), {ext(59)}},
      {"F2 vt220", csi("12~"), {ext(60)}},
      {"F3 vt220", csi("13~"), {ext(61)}},
      {"F4 vt220", csi("14~"), {ext(62)}},
      {"F5", csi("15~"), {ext(63)}},
      {"F6", csi("17~"), {ext(64)}},
      {"F7", csi("18~"), {ext(65)}},
      {"F8", csi("19~"), {ext(66)}},
      {"F9", csi("20~"), {ext(67)}},
      {"F10", csi("21~"), {ext(68)}},
      {"F11", csi("23~"), {ext(133)}},
      {"F12", csi("24~"), {ext(134)}},
      {"F1 linux", csi("[A"), {ext(59)}},
      {"F2 linux", csi("[B"), {ext(60)}},
      {"F3 linux", csi("[C"), {ext(61)}},
      {"F4 linux", csi("[D"), {ext(62)}},
      {"F5 linux", csi("[E"), {ext(63)}},
      // F-keys with modifiers, xterm style
      {"shift+F1", csi("1;2P"), {ext(84)}},
      {"shift+F4", csi("1;2S"), {ext(87)}},
      {"shift+F5", csi("15;2~"), {ext(88)}},
      {"shift+F10", csi("21;2~"), {ext(93)}},
      {"ctrl+F1", csi("1;5P"), {ext(94)}},
      {"ctrl+F2", csi("1;5Q"), {ext(95)}},
      {"ctrl+F6", csi("17;5~"), {ext(99)}},
      {"ctrl+F10", csi("21;5~"), {ext(103)}},
      {"alt+F1", csi("1;3P"), {ext(104)}},
      {"alt+F3", csi("1;3R"), {ext(106)}},
      {"alt+F10", csi("21;3~"), {ext(113)}},
      {"shift+F11", csi("23;2~"), {ext(135)}},
      {"shift+F12", csi("24;2~"), {ext(136)}},
      {"ctrl+F11", csi("23;5~"), {ext(137)}},
      {"ctrl+F12", csi("24;5~"), {ext(138)}},
      {"alt+F11", csi("23;3~"), {ext(139)}},
      {"alt+F12", csi("24;3~"), {ext(140)}},
      {"ctrl+shift+F1 is ctrl", csi("1;6P"), {ext(94)}},
      {"ctrl+alt+F1 is alt", csi("1;7P"), {ext(104)}},
      {"meta+F1 is alt", csi("1;9P"), {ext(104)}},
      {"shift+F1 old ss3", ss3("2P"), {ext(84)}},
      {"ctrl+F4 old ss3", ss3("5S"), {ext(97)}},
      // F-keys, rxvt and Linux console style
      {"shift+F3 rxvt", csi("25~"), {ext(86)}},
      {"shift+F4 rxvt", csi("26~"), {ext(87)}},
      {"shift+F5 rxvt", csi("28~"), {ext(88)}},
      {"shift+F6 rxvt", csi("29~"), {ext(89)}},
      {"shift+F7 rxvt", csi("31~"), {ext(90)}},
      {"shift+F8 rxvt", csi("32~"), {ext(91)}},
      {"shift+F9 rxvt", csi("33~"), {ext(92)}},
      {"shift+F10 rxvt", csi("34~"), {ext(93)}},
      {"ctrl+F1 rxvt", csi("11^"), {ext(94)}},
      {"ctrl+F10 rxvt", csi("21^"), {ext(103)}},
      {"ctrl+F11 rxvt", csi("23^"), {ext(137)}},
      {"ctrl+F12 rxvt", csi("24^"), {ext(138)}},
      {"shift+F11 rxvt", csi("23$"), {ext(135)}},
      {"shift+F12 rxvt", csi("24$"), {ext(136)}},
      {"ctrl+shift+F3 rxvt is ctrl", csi("25^"), {ext(96)}},
      {"ctrl+shift+F10 rxvt is ctrl", csi("34@"), {ext(103)}},
      {"alt+F1 rxvt", esc(csi("11~")), {ext(104)}},
      {"alt+F12 rxvt", esc(csi("24~")), {ext(140)}},
      {"alt+F1 ss3 with esc", esc(ss3("P")), {ext(104)}},
      // Cursor and editing keys
      {"up", csi("A"), {ext(72)}},
      {"down", csi("B"), {ext(80)}},
      {"right", csi("C"), {ext(77)}},
      {"left", csi("D"), {ext(75)}},
      {"home xterm", csi("H"), {ext(71)}},
      {"end xterm", csi("F"), {ext(79)}},
      {"up application", ss3("A"), {ext(72)}},
      {"down application", ss3("B"), {ext(80)}},
      {"right application", ss3("C"), {ext(77)}},
      {"left application", ss3("D"), {ext(75)}},
      {"home application", ss3("H"), {ext(71)}},
      {"end application", ss3("F"), {ext(79)}},
      {"home vt220", csi("1~"), {ext(71)}},
      {"home rxvt", csi("7~"), {ext(71)}},
      {"end vt220", csi("4~"), {ext(79)}},
      {"end rxvt", csi("8~"), {ext(79)}},
      {"insert", csi("2~"), {ext(82)}},
      {"delete", csi("3~"), {ext(83)}},
      {"page up", csi("5~"), {ext(73)}},
      {"page down", csi("6~"), {ext(81)}},
      {"ctrl+left", csi("1;5D"), {ext(115)}},
      {"ctrl+right", csi("1;5C"), {ext(116)}},
      {"ctrl+end", csi("1;5F"), {ext(117)}},
      {"ctrl+page down", csi("6;5~"), {ext(118)}},
      {"ctrl+home", csi("1;5H"), {ext(119)}},
      {"ctrl+page up", csi("5;5~"), {ext(132)}},
      {"ctrl+end vt220", csi("4;5~"), {ext(117)}},
      {"ctrl+home vt220", csi("1;5~"), {ext(119)}},
      {"ctrl+left rxvt", ss3("d"), {ext(115)}},
      {"ctrl+right rxvt", ss3("c"), {ext(116)}},
      {"ctrl+end rxvt", csi("8^"), {ext(117)}},
      {"ctrl+page down rxvt", csi("6^"), {ext(118)}},
      {"ctrl+home rxvt", csi("7^"), {ext(119)}},
      {"ctrl+page up rxvt", csi("5^"), {ext(132)}},
      {"shift+up is up", csi("1;2A"), {ext(72)}},
      {"shift+up rxvt", csi("a"), {ext(72)}},
      {"shift+down rxvt", csi("b"), {ext(80)}},
      {"shift+right rxvt", csi("c"), {ext(77)}},
      {"shift+left rxvt", csi("d"), {ext(75)}},
      {"shift+home rxvt", csi("7$"), {ext(71)}},
      {"shift+delete rxvt", csi("3$"), {ext(83)}},
      {"shift+tab", csi("Z"), {ext(15)}},
      // Numeric keypad in application mode
      {"keypad enter", ss3("M"), {"\r"}},
      {"keypad slash", ss3("o"), {"/"}},
      {"keypad star", ss3("j"), {"*"}},
      {"keypad plus", ss3("k"), {"+"}},
      {"keypad minus", ss3("m"), {"-"}},
      {"keypad point", ss3("n"), {"."}},
      {"keypad 0", ss3("p"), {"0"}},
      {"keypad 9", ss3("y"), {"9"}},
      {"keypad equals", ss3("X"), {"="}},
      // Alt with letters and digits
      {"alt+q", esc("q"), {ext(16)}},
      {"alt+p", esc("p"), {ext(25)}},
      {"alt+a", esc("a"), {ext(30)}},
      {"alt+l", esc("l"), {ext(38)}},
      {"alt+z", esc("z"), {ext(44)}},
      {"alt+m", esc("m"), {ext(50)}},
      {"alt+shift+a", esc("A"), {ext(30)}},
      {"alt+1", esc("1"), {ext(120)}},
      {"alt+9", esc("9"), {ext(128)}},
      {"alt+0", esc("0"), {ext(129)}},
      {"alt+minus", esc("-"), {ext(130)}},
      {"alt+equals", esc("="), {ext(131)}},
      {"alt+shift+o alone", ss3(""), {ext(24)}},
      {"alt+shift+o then enter", ss3("\r"), {ext(24), "\r"}},
      // UTF-8 to code page 437
      {"c cedilla", "\xc3\x87", {"\x80"}},
      {"e acute", "\xc3\xa9", {"\x82"}},
      {"y diaeresis", "\xc3\xbf", {"\x98"}},
      {"florin", "\xc6\x92", {"\x9f"}},
      {"light shade", "\xe2\x96\x91", {"\xb0"}},
      {"box horizontal", "\xe2\x94\x80", {"\xc4"}},
      {"sharp s", "\xc3\x9f", {"\xe1"}},
      {"black square", "\xe2\x96\xa0", {"\xfe"}},
      {"no-break space", "\xc2\xa0", {"\xff"}},
      {"text with accents", "caf\xc3\xa9!", {"c", "a", "f", "\x82", "!"}},
      // Dropped: no key text at all
      {"superscript two is 253", "\xc2\xb2", {}},
      {"alpha is 224", "\xce\xb1", {}},
      {"identical-to is 240", "\xe2\x89\xa1", {}},
      {"euro has no code", "\xe2\x82\xac", {}},
      {"emoji has no code", "\xf0\x9f\x98\x80", {}},
      {"smiley glyph is not ctrl+a", "\xe2\x98\xba", {}},
      {"c1 control", "\xc2\x9b", {}},
      {"invalid byte", "\xff", {}},
      {"stray continuation", "\x80", {}},
      {"overlong", "\xc0\x80", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"beyond unicode", "\xf4\x90\x80\x80", {}},
      {"broken character keeps next byte",
       "\xc3"
       "a",
       {"a"}},
      {"truncated at end", "\xe2\x96", {}},
      {"keypad 5 csi", csi("E"), {}},
      {"keypad 5 ss3", ss3("E"), {}},
      {"keypad 5 linux", csi("G"), {}},
      {"ctrl+up", csi("1;5A"), {}},
      {"ctrl+down", csi("1;5B"), {}},
      {"ctrl+up rxvt", ss3("a"), {}},
      {"ctrl+down rxvt", ss3("b"), {}},
      {"ctrl+insert", csi("2;5~"), {}},
      {"ctrl+delete", csi("3;5~"), {}},
      {"alt+up", csi("1;3A"), {}},
      {"alt+up rxvt", esc(csi("A")), {}},
      {"alt+home", csi("1;3H"), {}},
      {"alt+enter", esc("\r"), {}},
      {"alt+backspace", esc("\x7f"), {}},
      {"alt+ctrl+h", esc("\b"), {}},
      {"alt+tab", esc("\t"), {}},
      {"alt+esc", esc("\x1b"), {}},
      {"alt+esc then letter",
       esc("\x1b"
           "b"),
       {"b"}},
      {"alt+comma", esc(","), {}},
      {"alt+semicolon", esc(";"), {}},
      {"alt+blank", esc(" "), {}},
      {"alt+open bracket", esc("["), {}},
      {"alt+shift+tab", esc(csi("Z")), {}},
      {"alt+keypad enter", esc(ss3("M")), {}},
      {"alt+e acute", esc("\xc3\xa9"), {}},
      {"unknown tilde key", csi("99~"), {}},
      {"paste start", csi("200~"), {}},
      {"unknown final", csi("1;5u"), {}},
      {"terminal reply", csi("?1;2c"), {}},
      {"sgr mouse", csi("<0;10;5M"), {}},
      {"intermediate byte", csi("1 q"), {}},
      {"too many parameters", csi("1;2;3A"), {}},
      {"sub-parameter", csi("1:2A"), {}},
      {"linux console unknown", csi("[Z"), {}},
      {"unfinished csi", csi("1;"), {}},
      {"unknown ss3", ss3("z"), {}},
      // Sequences among other keys
      {"key, arrow, key", "1\x1b[A2", {"1", ext(72), "2"}},
      {"two arrows", csi("A") + csi("B"), {ext(72), ext(80)}},
      {"broken csi keeps control byte", csi("1\r"), {"\r"}},
      {"broken linux sequence", csi("[\r"), {"\r"}},
      {"lone esc at the end", "a\x1b", {"a", "\x1b"}},
      {"dropped key between keys", "x\x1b[Ey", {"x", "y"}},
  };
  return cases;
}

TEST(KeyDecoder, EverySequenceWholeOneByteAtATimeAndInChunks) {
  for (const Case& c : key_cases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      EXPECT_EQ(show(decode_in_chunks(c.bytes, chunk)), show(c.expected));
    }
  }
}

// The PC numbers the letter keys along the keyboard rows.
TEST(KeyDecoder, AltWithEveryLetterFollowsTheKeyboardRows) {
  const struct {
    std::string_view row;
    int first_scan_code;
  } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.row.size(); ++i) {
      SCOPED_TRACE(std::string("alt+") + r.row[i]);
      const int scan_code = r.first_scan_code + static_cast<int>(i);
      EXPECT_EQ(show(decode_in_chunks(esc(std::string(1, r.row[i])), 1)), show({ext(scan_code)}));
    }
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.quiet_for(KeyDecoder::kEscapeDelay - milliseconds(1));
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  EXPECT_EQ(decoder.next(), "\x1b");
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(KeyDecoder, EscapeThenLetterIsAltUnlessTimePassedBetween) {
  struct TimedCase {
    const char* name;
    milliseconds gap;
    Keys expected;
  };
  const TimedCase cases[] = {
      {"at once", milliseconds(0), {ext(48)}},
      {"within the delay", KeyDecoder::kEscapeDelay - milliseconds(1), {ext(48)}},
      {"after the delay", KeyDecoder::kEscapeDelay, {"\x1b", "b"}},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed("\x1b");
    decoder.quiet_for(c.gap);
    decoder.feed("b");
    EXPECT_EQ(show(take_all(decoder)), show(c.expected));
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheDelayStillDecodes) {
  KeyDecoder decoder;
  decoder.feed("\x1b[");
  decoder.quiet_for(milliseconds(10));
  decoder.feed("1;5");
  decoder.quiet_for(milliseconds(10));
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.feed("D");
  EXPECT_EQ(show(take_all(decoder)), show({ext(115)}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, HeldSequenceCutShortByTheDelayIsDroppedNotLeaked) {
  KeyDecoder decoder;
  decoder.feed(csi("1;5"));
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  decoder.feed("D");
  // The late "D" is a plain letter now; the cut sequence itself gave nothing.
  EXPECT_EQ(show(take_all(decoder)), show({"D"}));
}

TEST(KeyDecoder, EndlessParameterRunIsNotHeldForever) {
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(200, '1'));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, ClearForgetsHeldBytesAndWaitingKeys) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b[1");
  decoder.clear();
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.feed("A");
  EXPECT_EQ(show(take_all(decoder)), show({"A"}));
}

TEST(KeyDecoder, NonUtf8TerminalBytesAreLatin1) {
  const Case cases[] = {
      {"e acute", "\xe9", {"\x82"}},
      {"no-break space", "\xa0", {"\xff"}},
      {"superscript two is 253", "\xb2", {}},
      {"no code", "\xa4", {}},
      {"c1 control", "\x9b", {}},
      {"alt with high byte", esc("\xe9"), {}},
      {"ascii unchanged", "a\x1b[A", {"a", ext(72)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(decode_in_chunks(c.bytes, 1, false)), show(c.expected));
  }
}

}  // namespace
}  // namespace terminal
