/*
 * Drives the key decoder purely through its public calls and compares the text of the keys that
 * come out. Most checks are table rows of input bytes and expected keys, run through
 * decode_in_chunks, which cuts the bytes into reads, drains the keys after each one and then lets
 * the escape delay pass. Tests about pauses, endless input or clearing call the decoder directly,
 * since there it matters between which two feeds a key appears. No test sleeps: elapsed time is
 * just the number handed to quiet_for. Keys are taken from the decoder as they are read, so a test
 * that drains halfway has to join the parts before comparing.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fake_keys.h"
#include "console/scan_codes.h"
#include "testing/terminal_replies.h"

namespace terminal {
namespace {

namespace scan = console::scan;
using std::chrono::milliseconds;
using Keys = std::vector<std::string>;

// The three helpers keep the introducer in a literal of its own. A hex escape in C++ swallows
// every hex digit after it, so "\x1bb" would be one oversized character, while esc("b") is ESC
// followed by b. The view is copied to a string because it cannot be added to a literal directly.
std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }
std::string csi(std::string_view rest) { return "\x1b[" + std::string(rest); }
std::string ss3(std::string_view rest) { return "\x1bO" + std::string(rest); }
// Takes an int so that rows can write sums such as kF1 + 8 without a cast. The cast here narrows
// silently, so a sum above 255 would wrap round to another key's code instead of failing.
std::string ext(int scan_code) {
  return console::extended_key(static_cast<std::uint8_t>(scan_code));
}
// The table is indexed from 'a', so 'b' reads entry 1. The letter must be lower case: 'B' would
// give a negative difference, which turns into a huge index once cast.
int alt_letter(char letter) { return scan::kAltLetter[static_cast<std::size_t>(letter - 'a')]; }

// Taking a key removes it from the decoder, so each call returns what was decoded since the one
// before. Callers that drain more than once append the results to keep the order of typing.
Keys take_all(KeyDecoder& decoder) {
  Keys keys;
  while (auto key = decoder.next()) keys.push_back(key->text());
  return keys;
}

// Feeds `bytes` in pieces of `chunk` with no time passing between them, then lets the input
// go quiet.
Keys decode_in_chunks(std::string_view bytes, std::size_t chunk, bool utf8 = true) {
  // A fresh decoder for each run, so nothing held or skipped by one case can leak into the next.
  KeyDecoder decoder(utf8);
  Keys keys;
  // The chunk must not be 0, or the loop would never advance. The last piece may be shorter, as
  // substr stops at the end: six bytes in chunks of 4 arrive as 4 and then 2.
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    decoder.feed(bytes.substr(at, chunk));
    // Draining inside the loop lets a key come out while later bytes are still to be fed, as it
    // would for a caller that reads a little at a time.
    for (auto& key : take_all(decoder)) keys.push_back(key);
  }
  // Exactly the delay, not more: the limit itself must already settle a lone Escape. Without this
  // call, rows such as "lone esc at the end" or "alt+shift+o alone" would lose their last key.
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  for (auto& key : take_all(decoder)) keys.push_back(key);
  // Holds for every input: after a full delay there is nothing left for the quiet to decide. If
  // pending stayed true, a caller would go on waking up on short timeouts for no result.
  EXPECT_FALSE(decoder.pending());
  return keys;
}

// Writes keys as decimal byte values, so control and high bytes stay readable in a failure
// message. The brackets keep key borders visible: one key "ab" gives "[97 98 ]", two keys give
// "[97 ][98 ]". No keys at all give an empty string.
std::string show(const Keys& keys) {
  std::string out;
  for (const auto& key : keys) {
    out += '[';
    // Without the cast to unsigned char, a byte such as 0x82 would print as -126 where char is
    // signed, instead of 130.
    for (const char c : key) out += std::to_string(static_cast<unsigned char>(c)) + ' ';
    out += ']';
  }
  return out;
}

// One row: a label for the failure trace, the raw input and the texts of the keys it must give, in
// order. The input is a std::string, not a char pointer, because a row may contain a zero byte, as
// the one for Ctrl+2 does. An empty expected list means that the input must be swallowed without a
// key.
struct Case {
  const char* name;
  std::string bytes;
  Keys expected;
};

// Every form of every key the decoder knows, and the ones it drops.
const std::vector<Case>& key_cases() {
  // Built on the first call and kept until the program ends, which is what makes returning a
  // reference valid. When adding a row whose hex escape is followed by a character that is itself
  // a hex digit, split the literal in two, as the "broken character keeps next byte" row does.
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
      {"ctrl+2 null key", std::string(1, '\0'), {ext(scan::kNullKey)}},
      {"two keys in one read", "12", {"1", "2"}},
      // F1-F12, unmodified
      {"F1 ss3", ss3("P"), {ext(scan::kF1)}},
      {"F2 ss3", ss3("Q"), {ext(scan::kF1 + 1)}},
      {"F3 ss3", ss3("R"), {ext(scan::kF1 + 2)}},
      {"F4 ss3", ss3("S"), {ext(scan::kF1 + 3)}},
      {"F1 vt220", csi("11~"), {ext(scan::kF1)}},
      {"F2 vt220", csi("12~"), {ext(scan::kF1 + 1)}},
      {"F3 vt220", csi("13~"), {ext(scan::kF1 + 2)}},
      {"F4 vt220", csi("14~"), {ext(scan::kF1 + 3)}},
      {"F5", csi("15~"), {ext(scan::kF1 + 4)}},
      {"F6", csi("17~"), {ext(scan::kF1 + 5)}},
      {"F7", csi("18~"), {ext(scan::kF1 + 6)}},
      {"F8", csi("19~"), {ext(scan::kF1 + 7)}},
      {"F9", csi("20~"), {ext(scan::kF1 + 8)}},
      {"F10", csi("21~"), {ext(scan::kF1 + 9)}},
      {"F11", csi("23~"), {ext(scan::kF11)}},
      {"F12", csi("24~"), {ext(scan::kF12)}},
      {"F1 linux", csi("[A"), {ext(scan::kF1)}},
      {"F2 linux", csi("[B"), {ext(scan::kF1 + 1)}},
      {"F3 linux", csi("[C"), {ext(scan::kF1 + 2)}},
      {"F4 linux", csi("[D"), {ext(scan::kF1 + 3)}},
      {"F5 linux", csi("[E"), {ext(scan::kF1 + 4)}},
      // F-keys with modifiers, xterm style
      {"shift+F1", csi("1;2P"), {ext(scan::kShiftF1)}},
      {"shift+F4", csi("1;2S"), {ext(scan::kShiftF1 + 3)}},
      {"shift+F5", csi("15;2~"), {ext(scan::kShiftF1 + 4)}},
      {"shift+F10", csi("21;2~"), {ext(scan::kShiftF1 + 9)}},
      {"ctrl+F1", csi("1;5P"), {ext(scan::kCtrlF1)}},
      {"ctrl+F2", csi("1;5Q"), {ext(scan::kCtrlF1 + 1)}},
      {"ctrl+F6", csi("17;5~"), {ext(scan::kCtrlF1 + 5)}},
      {"ctrl+F10", csi("21;5~"), {ext(scan::kCtrlF1 + 9)}},
      {"alt+F1", csi("1;3P"), {ext(scan::kAltF1)}},
      {"alt+F3", csi("1;3R"), {ext(scan::kAltF1 + 2)}},
      {"alt+F10", csi("21;3~"), {ext(scan::kAltF1 + 9)}},
      {"shift+F11", csi("23;2~"), {ext(scan::kShiftF11)}},
      {"shift+F12", csi("24;2~"), {ext(scan::kShiftF12)}},
      {"ctrl+F11", csi("23;5~"), {ext(scan::kCtrlF11)}},
      {"ctrl+F12", csi("24;5~"), {ext(scan::kCtrlF12)}},
      {"alt+F11", csi("23;3~"), {ext(scan::kAltF11)}},
      {"alt+F12", csi("24;3~"), {ext(scan::kAltF12)}},
      {"ctrl+shift+F1 is ctrl", csi("1;6P"), {ext(scan::kCtrlF1)}},
      {"ctrl+alt+F1 is alt", csi("1;7P"), {ext(scan::kAltF1)}},
      {"meta+F1 is alt", csi("1;9P"), {ext(scan::kAltF1)}},
      {"shift+F1 old ss3", ss3("2P"), {ext(scan::kShiftF1)}},
      {"ctrl+F4 old ss3", ss3("5S"), {ext(scan::kCtrlF1 + 3)}},
      // F-keys, rxvt and Linux console style
      {"shift+F3 rxvt", csi("25~"), {ext(scan::kShiftF1 + 2)}},
      {"shift+F4 rxvt", csi("26~"), {ext(scan::kShiftF1 + 3)}},
      {"shift+F5 rxvt", csi("28~"), {ext(scan::kShiftF1 + 4)}},
      {"shift+F6 rxvt", csi("29~"), {ext(scan::kShiftF1 + 5)}},
      {"shift+F7 rxvt", csi("31~"), {ext(scan::kShiftF1 + 6)}},
      {"shift+F8 rxvt", csi("32~"), {ext(scan::kShiftF1 + 7)}},
      {"shift+F9 rxvt", csi("33~"), {ext(scan::kShiftF1 + 8)}},
      {"shift+F10 rxvt", csi("34~"), {ext(scan::kShiftF1 + 9)}},
      {"ctrl+F1 rxvt", csi("11^"), {ext(scan::kCtrlF1)}},
      {"ctrl+F10 rxvt", csi("21^"), {ext(scan::kCtrlF1 + 9)}},
      {"ctrl+F11 rxvt", csi("23^"), {ext(scan::kCtrlF11)}},
      {"ctrl+F12 rxvt", csi("24^"), {ext(scan::kCtrlF12)}},
      {"shift+F11 rxvt", csi("23$"), {ext(scan::kShiftF11)}},
      {"shift+F12 rxvt", csi("24$"), {ext(scan::kShiftF12)}},
      {"ctrl+shift+F3 rxvt is ctrl", csi("25^"), {ext(scan::kCtrlF1 + 2)}},
      {"ctrl+shift+F10 rxvt is ctrl", csi("34@"), {ext(scan::kCtrlF1 + 9)}},
      {"alt+F1 rxvt", esc(csi("11~")), {ext(scan::kAltF1)}},
      {"alt+F12 rxvt", esc(csi("24~")), {ext(scan::kAltF12)}},
      {"alt+F1 ss3 with esc", esc(ss3("P")), {ext(scan::kAltF1)}},
      // Cursor and editing keys
      {"up", csi("A"), {ext(scan::kUp)}},
      {"down", csi("B"), {ext(scan::kDown)}},
      {"right", csi("C"), {ext(scan::kRight)}},
      {"left", csi("D"), {ext(scan::kLeft)}},
      {"home xterm", csi("H"), {ext(scan::kHome)}},
      {"end xterm", csi("F"), {ext(scan::kEnd)}},
      {"up application", ss3("A"), {ext(scan::kUp)}},
      {"down application", ss3("B"), {ext(scan::kDown)}},
      {"right application", ss3("C"), {ext(scan::kRight)}},
      {"left application", ss3("D"), {ext(scan::kLeft)}},
      {"home application", ss3("H"), {ext(scan::kHome)}},
      {"end application", ss3("F"), {ext(scan::kEnd)}},
      {"home vt220", csi("1~"), {ext(scan::kHome)}},
      {"home rxvt", csi("7~"), {ext(scan::kHome)}},
      {"end vt220", csi("4~"), {ext(scan::kEnd)}},
      {"end rxvt", csi("8~"), {ext(scan::kEnd)}},
      {"insert", csi("2~"), {ext(scan::kInsert)}},
      {"delete", csi("3~"), {ext(scan::kDelete)}},
      {"page up", csi("5~"), {ext(scan::kPageUp)}},
      {"page down", csi("6~"), {ext(scan::kPageDown)}},
      {"ctrl+left", csi("1;5D"), {ext(scan::kCtrlLeft)}},
      {"ctrl+right", csi("1;5C"), {ext(scan::kCtrlRight)}},
      {"ctrl+end", csi("1;5F"), {ext(scan::kCtrlEnd)}},
      {"ctrl+page down", csi("6;5~"), {ext(scan::kCtrlPageDown)}},
      {"ctrl+home", csi("1;5H"), {ext(scan::kCtrlHome)}},
      {"ctrl+page up", csi("5;5~"), {ext(scan::kCtrlPageUp)}},
      {"ctrl+end vt220", csi("4;5~"), {ext(scan::kCtrlEnd)}},
      {"ctrl+home vt220", csi("1;5~"), {ext(scan::kCtrlHome)}},
      {"ctrl+left rxvt", ss3("d"), {ext(scan::kCtrlLeft)}},
      {"ctrl+right rxvt", ss3("c"), {ext(scan::kCtrlRight)}},
      {"ctrl+end rxvt", csi("8^"), {ext(scan::kCtrlEnd)}},
      {"ctrl+page down rxvt", csi("6^"), {ext(scan::kCtrlPageDown)}},
      {"ctrl+home rxvt", csi("7^"), {ext(scan::kCtrlHome)}},
      {"ctrl+page up rxvt", csi("5^"), {ext(scan::kCtrlPageUp)}},
      {"shift+up is up", csi("1;2A"), {ext(scan::kUp)}},
      {"shift+up rxvt", csi("a"), {ext(scan::kUp)}},
      {"shift+down rxvt", csi("b"), {ext(scan::kDown)}},
      {"shift+right rxvt", csi("c"), {ext(scan::kRight)}},
      {"shift+left rxvt", csi("d"), {ext(scan::kLeft)}},
      {"shift+home rxvt", csi("7$"), {ext(scan::kHome)}},
      {"shift+delete rxvt", csi("3$"), {ext(scan::kDelete)}},
      {"shift+tab", csi("Z"), {ext(scan::kShiftTab)}},
      // Numeric keypad in application mode
      {"keypad enter", ss3("M"), {"\r"}},
      {"keypad slash", ss3("o"), {"/"}},
      {"keypad star", ss3("j"), {"*"}},
      {"keypad plus", ss3("k"), {"+"}},
      {"keypad minus", ss3("m"), {"-"}},
      {"keypad point", ss3("n"), {"."}},
      {"keypad comma", ss3("l"), {","}},
      {"keypad 0", ss3("p"), {"0"}},
      {"keypad 1", ss3("q"), {"1"}},
      {"keypad 2", ss3("r"), {"2"}},
      {"keypad 3", ss3("s"), {"3"}},
      {"keypad 4", ss3("t"), {"4"}},
      {"keypad 5", ss3("u"), {"5"}},
      {"keypad 6", ss3("v"), {"6"}},
      {"keypad 7", ss3("w"), {"7"}},
      {"keypad 8", ss3("x"), {"8"}},
      {"keypad 9", ss3("y"), {"9"}},
      {"keypad equals", ss3("X"), {"="}},
      // Alt with letters and digits
      {"alt+q", esc("q"), {ext(scan::kAltQ)}},
      {"alt+p", esc("p"), {ext(scan::kAltP)}},
      {"alt+a", esc("a"), {ext(scan::kAltA)}},
      {"alt+l", esc("l"), {ext(scan::kAltL)}},
      {"alt+z", esc("z"), {ext(scan::kAltZ)}},
      {"alt+m", esc("m"), {ext(scan::kAltM)}},
      {"alt+shift+a", esc("A"), {ext(scan::kAltA)}},
      {"alt+1", esc("1"), {ext(scan::kAlt1)}},
      {"alt+9", esc("9"), {ext(scan::kAlt1 + 8)}},
      {"alt+0", esc("0"), {ext(scan::kAlt0)}},
      {"alt+minus", esc("-"), {ext(scan::kAltMinus)}},
      {"alt+equals", esc("="), {ext(scan::kAltEquals)}},
      {"alt+shift+o alone", ss3(""), {ext(alt_letter('o'))}},
      {"alt+shift+o then enter", ss3("\r"), {ext(alt_letter('o')), "\r"}},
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
      {"unknown final", csi("1;5u"), {}},
      {"terminal reply", csi("?1;2c"), {}},
      // Around what the terminal sends that is not a key
      {"alt+shift+p alone", esc("P"), {ext(scan::kAltP)}},
      {"alt+shift+x alone", esc("X"), {ext(alt_letter('x'))}},
      {"alt+close bracket alone", esc("]"), {}},
      {"unfinished string, then quiet", esc("]11;rgb:00"), {}},
      {"string cut by a key", esc("]11;rgb:00") + csi("A"), {ext(scan::kUp)}},
      {"string, then a key", esc("]11;rgb:0/0/0\x07") + "a", {"a"}},
      {"key, paste, key",
       std::string("a").append(csi("200~")).append("bc").append(csi("201~")).append("d"),
       {"a", "b", "c", "d"}},
      {"mouse report, then a digit", csi("M !!") + "1", {"1"}},
      {"ctrl+F3 is not a cursor report", csi("1;5R"), {ext(scan::kCtrlF1 + 2)}},
      {"intermediate byte", csi("1 q"), {}},
      {"too many parameters", csi("1;2;3A"), {}},
      {"sub-parameter", csi("1:2A"), {}},
      {"linux console unknown", csi("[Z"), {}},
      {"unfinished csi", csi("1;"), {}},
      {"unknown ss3", ss3("z"), {}},
      // Sequences among other keys
      {"key, arrow, key",
       std::string("1").append(csi("A")).append("2"),
       {"1", ext(scan::kUp), "2"}},
      {"two arrows", csi("A") + csi("B"), {ext(scan::kUp), ext(scan::kDown)}},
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
    // Runs from single bytes up to the whole input in one read, so each row is cut at many
    // different places. ESC [ 1 ; 5 D is six bytes: chunks of 4 cut it after the semicolon, chunks
    // of 6 leave it whole. A row with empty input would run no check at all.
    for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      EXPECT_EQ(show(decode_in_chunks(c.bytes, chunk)), show(c.expected));
    }
  }
}

// A reply split anywhere between two reads, with keys typed on either side: only the keys
// come out.
TEST(KeyDecoder, EveryReplyWholeAndSplitAtEveryByteGivesNoKey) {
  for (const auto& reply : test_support::terminal_replies()) {
    SCOPED_TRACE(reply.name);
    // The digits on both sides catch two kinds of error: a reply that ends too early spills extra
    // keys between them, and one that ends too late swallows the 2.
    const std::string bytes = "1" + reply.bytes + "2";
    // Both ends are included, so one of the two feeds is empty at split 0 and at the full length.
    // An empty feed must change nothing. At split 1 the first digit arrives alone and the reply
    // starts a new read.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      KeyDecoder decoder;
      decoder.feed(std::string_view(bytes).substr(0, split));
      // Keys are taken between the two halves, so a wrong key made from half a reply is kept in
      // the result and not hidden by the second feed.
      Keys keys = take_all(decoder);
      decoder.feed(std::string_view(bytes).substr(split));
      for (auto& key : take_all(decoder)) keys.push_back(key);
      decoder.quiet_for(KeyDecoder::kEscapeDelay);
      for (auto& key : take_all(decoder)) keys.push_back(key);
      EXPECT_EQ(show(keys), show({"1", "2"}));
    }
    // The same reply with nothing typed around it: its own last byte has to finish it, without
    // help from a following key. The helper also checks that nothing is left pending.
    EXPECT_EQ(show(decode_in_chunks(reply.bytes, 1)), show({}));
  }
}

// Past its cap a control sequence is no longer held, nor is a string ever, but the end of
// each is still found, so that none of it is typed.
TEST(KeyDecoder, OverlongStringsAndSequencesAreSkippedToTheirEnd) {
  // The two strings that end in BEL or ST consume that ending, but the ESC that cuts a string
  // short also starts the next key, so the down arrow survives. In the same way an overlong run of
  // parameters that ends in A is not an up arrow, while the control byte that breaks one off is
  // still typed as Enter.
  const Case cases[] = {
      {"string ended by BEL", esc("]2;" + std::string(10000, 'x') + "\x07") + "a", {"a"}},
      {"string ended by ST", esc("P" + std::string(10000, '1') + "\x1b\\") + "a", {"a"}},
      {"string cut by a key", esc("_" + std::string(10000, 'x')) + csi("B"), {ext(scan::kDown)}},
      {"parameters", csi(std::string(200, '1') + "A") + "b", {"b"}},
      {"parameters cut by a control", csi(std::string(200, ';')) + "\r", {"\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A few sizes stand in for all of them, since trying each size up to 10,000 would decode every
    // long string thousands of times. Single bytes and sevens reach the cap in the middle of a run
    // of reads; 256 is larger than the parameter rows, so those arrive whole, while the strings
    // are still split.
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{256}, c.bytes.size()}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      EXPECT_EQ(show(decode_in_chunks(c.bytes, chunk)), show(c.expected));
    }
  }
}

// The PC numbers the letter keys along the keyboard rows.
TEST(KeyDecoder, AltWithEveryLetterFollowsTheKeyboardRows) {
  // The three rows hold 10, 9 and 7 letters, so together they cover the alphabet. Each needs just
  // its first code, because the codes within a row are consecutive.
  const struct {
    std::string_view row;
    int first_scan_code;
  } rows[] = {{"qwertyuiop", scan::kAltQ}, {"asdfghjkl", scan::kAltA}, {"zxcvbnm", scan::kAltZ}};
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.row.size(); ++i) {
      SCOPED_TRACE(std::string("alt+") + r.row[i]);
      // For e, at index 2 of the top row, this gives kAltQ + 2.
      const int scan_code = r.first_scan_code + static_cast<int>(i);
      // In chunks of 1 the Escape and the letter come in separate feeds. As no quiet is reported
      // between them, they must still join into one Alt key.
      EXPECT_EQ(show(decode_in_chunks(esc(std::string(1, r.row[i])), 1)), show({ext(scan_code)}));
    }
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  // One millisecond short of the delay, 24 ms, must decide nothing: the Escape stays held and the
  // caller still has a reason to wait.
  decoder.quiet_for(KeyDecoder::kEscapeDelay - milliseconds(1));
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  // The argument is the whole quiet since the last feed, not the time since the previous call.
  // That is why the full delay is passed here and not the one millisecond that was missing.
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  EXPECT_EQ(decoder.next(), console::Key::character('\x1b'));
  EXPECT_FALSE(decoder.pending());
  // The Escape must come out once; a second one here would mean that the held byte was not removed
  // when it was decided.
  EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(KeyDecoder, EscapeThenLetterIsAltUnlessTimePassedBetween) {
  struct TimedCase {
    const char* name;
    milliseconds gap;
    Keys expected;
  };
  // The two later rows sit on either side of the limit: after 24 ms the b still joins the Escape
  // as Alt+B, after 25 ms the Escape has already become a key and the b stands alone.
  const TimedCase cases[] = {
      {"at once", milliseconds(0), {ext(alt_letter('b'))}},
      {"within the delay", KeyDecoder::kEscapeDelay - milliseconds(1), {ext(alt_letter('b'))}},
      {"after the delay", KeyDecoder::kEscapeDelay, {"\x1b", "b"}},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed("\x1b");
    decoder.quiet_for(c.gap);
    decoder.feed("b");
    // No quiet is reported after the b, so this also checks that the key is ready at once and does
    // not wait for a further delay.
    EXPECT_EQ(show(take_all(decoder)), show(c.expected));
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheDelayStillDecodes) {
  KeyDecoder decoder;
  decoder.feed("\x1b[");
  // Two pauses inside one sequence, each shorter than the delay. Neither may turn the leading
  // Escape into a key, and the check after the second shows that the half-read sequence gives
  // nothing yet.
  decoder.quiet_for(milliseconds(10));
  decoder.feed("1;5");
  decoder.quiet_for(milliseconds(10));
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.feed("D");
  EXPECT_EQ(show(take_all(decoder)), show({ext(scan::kCtrlLeft)}));
  EXPECT_FALSE(decoder.pending());
}

// Replies and keys split by a pause far longer than the delay, as ssh may split them: once
// begun, each is taken to its end, and only the keys typed around it come out.
TEST(KeyDecoder, WhatHasBegunWaitsOutAnyPause) {
  // 5000 characters put the string past 4 KiB before the pause, so its end has to be recognised
  // although the decoder does not hold the text.
  const std::string long_title = esc("]2;" + std::string(5000, 't'));
  struct SplitCase {
    const char* name;
    std::string before, after;
    Keys expected;  // of "a" + before, the pause, after + "b"
  };
  // The cuts fall where the state is easiest to lose: right after an introducer, between the two
  // bytes of an ST, and between the two bytes of a UTF-8 encoded introducer or character. The last
  // three rows are real keys, which must survive the pause as well and appear between a and b.
  const SplitCase cases[] = {
      {"OSC colour", esc("]11;rgb:"), "ffff/ffff/dddd\x07", {"a", "b"}},
      {"OSC after its first byte", esc("]1"), "1;rgb:ffff/ffff/dddd\x07", {"a", "b"}},
      {"OSC between ESC and backslash", esc("]11;rgb:0/0/0\x1b"), "\\", {"a", "b"}},
      {"DCS", esc("P1$r"), "0;1m\x1b\\", {"a", "b"}},
      {"OSC past 4 KiB", long_title, "ttt\x07", {"a", "b"}},
      {"OSC past 4 KiB before its ST", long_title + "\x1b", "\\", {"a", "b"}},
      {"8-bit OSC",
       "\x9d"
       "11;rgb:",
       "ffff/ffff/dddd\x9c",
       {"a", "b"}},
      {"8-bit OSC after its introducer", "\x9d", "2;x\x9c", {"a", "b"}},
      {"UTF-8 C1 OSC",
       "\xc2\x9d"
       "11;rgb:",
       "ffff/ffff/dddd\xc2\x9c",
       {"a", "b"}},
      {"UTF-8 C1 OSC inside its ST",
       "\xc2\x9d"
       "2;x\xc2",
       "\x9c",
       {"a", "b"}},
      {"UTF-8 C1 OSC inside its introducer",
       "\xc2",
       "\x9d"
       "2;x\xc2\x9c",
       {"a", "b"}},
      {"SGR mouse", csi("<0;10;"), "5M", {"a", "b"}},
      {"X10 mouse", csi("M "), "!!", {"a", "b"}},
      {"cursor report", csi("12;"), "40R", {"a", "b"}},
      {"8-bit CSI report",
       "\x9b"
       "12;",
       "40R",
       {"a", "b"}},
      {"8-bit CSI after its introducer", "\x9b", "2;5R", {"a", "b"}},
      {"UTF-8 C1 CSI after its introducer", "\xc2\x9b", "2;5R", {"a", "b"}},
      {"overlong parameters", csi(std::string(100, '1')), "1A", {"a", "b"}},
      {"key", csi("1;5"), "D", {"a", ext(scan::kCtrlLeft), "b"}},
      {"linux F-key", csi("["), "A", {"a", ext(scan::kF1), "b"}},
      {"UTF-8 character", "\xc3", "\xa9", {"a", "\x82", "b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed("a" + c.before);
    // Checked before any time passes. A bare introducer such as 0x9D already counts as something
    // begun, so the caller may block for input without a timeout.
    EXPECT_FALSE(decoder.pending()) << "nothing for the quiet to decide";
    // Four times the delay, so a decoder that gave up on half a sequence when it went quiet would
    // type the remainder as text.
    decoder.quiet_for(milliseconds(100));
    // Drained before the second half is fed, so that a key produced by the pause alone lands in
    // the result ahead of the others and fails the comparison.
    Keys keys = take_all(decoder);
    decoder.feed(c.after + "b");
    for (auto& key : take_all(decoder)) keys.push_back(key);
    EXPECT_EQ(show(keys), show(c.expected));
    EXPECT_FALSE(decoder.pending());
  }
}

// An endless string or sequence is never held whole, and the keys after it count once it
// ends: a string at BEL, ST or an ESC, a sequence at its final byte or a control byte.
TEST(KeyDecoder, EndlessRunsAreSkippedUntilTheirEndHoweverLong) {
  // The run and its end are kept apart because the test feeds more input between them. A string
  // opened by 0x9D is closed here by 0x9C, the others by the 7-bit forms.
  const struct {
    std::string run, end;
  } cases[] = {
      {csi(std::string(200, '1')), "A"},
      {csi(std::string(200, '1')), "\r"},
      {esc("]" + std::string(100000, '1')), "\x07"},
      {esc("]" + std::string(100000, '1')), "\x1b\\"},
      {"\x9d" + std::string(100000, '1'), "\x9c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show({c.end}));
    KeyDecoder decoder;
    decoder.feed(c.run);
    decoder.quiet_for(KeyDecoder::kEscapeDelay);
    // Digits fit inside a parameter list as well as inside a string, so in every case these two
    // belong to the run and must vanish, even though a full delay has just passed.
    decoder.feed("12");
    EXPECT_EQ(show(take_all(decoder)), show({}));
    decoder.feed(c.end + "3");
    Keys expected = {"3"};
    // The carriage return breaks the sequence off but is a key in its own right, so it comes out
    // before the 3. The other endings belong to what they close and give nothing.
    if (c.end == "\r") expected.insert(expected.begin(), "\r");
    EXPECT_EQ(show(take_all(decoder)), show(expected));
  }
}

TEST(KeyDecoder, ClearForgetsHeldBytesAndWaitingKeys) {
  KeyDecoder decoder;
  // Leaves two kinds of state behind: two finished keys not yet taken, and a control sequence that
  // has begun but has no final byte.
  decoder.feed("ab\x1b[1");
  decoder.clear();
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.next(), std::nullopt);
  // Shows that the begun sequence is really gone: if ESC [ 1 were still held, this byte would be
  // taken as its final byte and no letter would appear.
  decoder.feed("A");
  EXPECT_EQ(show(take_all(decoder)), show({"A"}));
}

// The same letter reaches the same code page 437 byte by another route: 0xE9 is a whole character
// here, while in UTF-8 mode it would be the first byte of a longer one. A byte with no PC code, or
// a lone C1 control, still gives nothing.
TEST(KeyDecoder, NonUtf8TerminalBytesAreLatin1) {
  const Case cases[] = {
      {"e acute", "\xe9", {"\x82"}},
      {"no-break space", "\xa0", {"\xff"}},
      {"superscript two is 253", "\xb2", {}},
      {"no code", "\xa4", {}},
      {"c1 control", "\x9b", {}},
      {"alt with high byte", esc("\xe9"), {}},
      {"ascii unchanged", std::string("a").append(csi("A")), {"a", ext(scan::kUp)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The false switches UTF-8 off; left out, the default of true would apply and the high bytes
    // would be read as parts of UTF-8 characters.
    EXPECT_EQ(show(decode_in_chunks(c.bytes, 1, false)), show(c.expected));
  }
}

}  // namespace
}  // namespace terminal
