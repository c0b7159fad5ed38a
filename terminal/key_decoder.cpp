#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/cp437.h"
#include "base/utf8.h"
#include "console/scan_codes.h"

namespace terminal {

namespace {

namespace scan = console::scan;

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// Long enough for any key a terminal sends; a longer control sequence is noise, and the
// rest of it is skipped rather than held.
constexpr std::size_t kMaxSequence = 32;
// Longer than any reply a terminal sends unasked (a colour, a title, a capability); past it
// the rest of the string is skipped rather than held.
constexpr std::size_t kMaxString = 4096;

using Skip = KeyDecoder::Skip;

// One decoding step over the held bytes: `used` bytes taken, giving `key` or nothing (a
// dropped key), and what to skip after them. used == 0: the bytes are the start of something
// longer; wait for more.
struct Step {
  std::size_t used = 0;
  std::optional<std::string> key;
  Skip skip = Skip::none;
};
constexpr Step kNeedMore{};
Step drop(std::size_t used) { return {used, std::nullopt}; }
Step give(std::size_t used, std::string key) { return {used, std::move(key)}; }

std::string extended(int code) { return console::extended_key(static_cast<std::uint8_t>(code)); }

enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

// xterm sends 1 + a mask (Shift 1, Alt 2, Ctrl 4, Meta 8); Meta counts as Alt.
unsigned modifiers_from_param(int param) {
  if (param < 2 || param > 16) return 0;
  const unsigned bits = static_cast<unsigned>(param - 1);
  return (bits & 7u) | ((bits & 8u) ? kAlt : 0u);
}

// A PC keyboard knows one modifier per key, Alt before Ctrl before Shift.
int modifier_level(unsigned mods) {
  if (mods & kAlt) return 3;
  if (mods & kCtrl) return 2;
  if (mods & kShift) return 1;
  return 0;
}

std::optional<std::string> function_key(int n, unsigned mods) {
  const int level = modifier_level(mods);
  if (n >= 1 && n <= 10) {
    constexpr std::array<int, 4> kBase = {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1};
    return extended(kBase[level] + n - 1);
  }
  // F11 and F12, then both with Shift, Ctrl and Alt.
  if (n == 11 || n == 12) return extended(scan::kF11 + 2 * level + n - 11);
  return std::nullopt;
}

enum class Nav { home, up, page_up, left, right, end, down, page_down, insert, del, begin };

std::optional<std::string> nav_key(Nav nav, unsigned mods) {
  // In the order of Nav; 0: no PC key.
  constexpr std::array<int, 11> kPlain = {scan::kHome,
                                          scan::kUp,
                                          scan::kPageUp,
                                          scan::kLeft,
                                          scan::kRight,
                                          scan::kEnd,
                                          scan::kDown,
                                          scan::kPageDown,
                                          scan::kInsert,
                                          scan::kDelete,
                                          0};
  constexpr std::array<int, 11> kCtrlCodes = {scan::kCtrlHome,
                                              0,
                                              scan::kCtrlPageUp,
                                              scan::kCtrlLeft,
                                              scan::kCtrlRight,
                                              scan::kCtrlEnd,
                                              0,
                                              scan::kCtrlPageDown,
                                              0,
                                              0,
                                              0};
  const int level = modifier_level(mods);
  const auto i = static_cast<std::size_t>(nav);
  int code = 0;
  if (level <= 1) code = kPlain[i];
  if (level == 2) code = kCtrlCodes[i];
  if (code == 0) return std::nullopt;
  return extended(code);
}

std::optional<std::string> alt_key(char c) {
  if (c >= 'a' && c <= 'z') return extended(scan::kAltLetter[static_cast<std::size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return extended(scan::kAltLetter[static_cast<std::size_t>(c - 'A')]);
  if (c >= '1' && c <= '9') return extended(scan::kAlt1 + (c - '1'));
  if (c == '0') return extended(scan::kAlt0);
  if (c == '-') return extended(scan::kAltMinus);
  if (c == '=') return extended(scan::kAltEquals);
  return std::nullopt;
}

// One UTF-8 character at the front of `s`; `ch` unset when it is malformed.
struct Utf8Step {
  std::size_t used = 0;
  std::optional<char32_t> ch;
};

Utf8Step decode_utf8(std::string_view s, bool final) {
  const base::Utf8Char c = base::decode_utf8(s);
  if (c.cut_short && !final) return {0, std::nullopt};  // the rest may still come
  return {c.length, c.value};
}

std::optional<std::string> character_key(char32_t ch) {
  const std::optional<std::uint8_t> code = base::cp437_from_unicode(ch);
  // 253 is the PC's own "no key" code; 224 and 240 are the prefixes of the separate cursor
  // block, which the keyboard never delivers as characters.
  if (!code || *code == 253 || *code == 224 || *code == 240) return std::nullopt;
  return std::string(1, static_cast<char>(*code));
}

// The numbers of a parameter string such as "1;5"; empty fields count as 0. Nothing for
// sub-parameters or private markers, which no key this program knows uses.
std::optional<std::array<int, 2>> parse_params(std::string_view params) {
  std::array<int, 2> values = {0, 0};
  std::size_t field = 0;
  for (const char c : params) {
    if (c == ';') {
      if (++field >= values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      values[field] = values[field] * 10 + (c - '0');
      if (values[field] > 9999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return values;
}

std::optional<Nav> nav_of_final(char final) {
  switch (final) {
    case 'A':
      return Nav::up;
    case 'B':
      return Nav::down;
    case 'C':
      return Nav::right;
    case 'D':
      return Nav::left;
    case 'H':
      return Nav::home;
    case 'F':
      return Nav::end;
    case 'E':
    case 'G':
      return Nav::begin;
    default:
      return std::nullopt;
  }
}

// rxvt sends Shift+arrow as CSI a-d and Ctrl+arrow as SS3 a-d.
std::optional<Nav> rxvt_arrow(char final) {
  switch (final) {
    case 'a':
      return Nav::up;
    case 'b':
      return Nav::down;
    case 'c':
      return Nav::right;
    case 'd':
      return Nav::left;
    default:
      return std::nullopt;
  }
}

// CSI n ~ (VT220, Linux console, xterm) and CSI n ^ / $ / @ (rxvt's Ctrl, Shift, both).
std::optional<std::string> tilde_key(int n, unsigned mods) {
  switch (n) {
    case 1:
    case 7:
      return nav_key(Nav::home, mods);
    case 2:
      return nav_key(Nav::insert, mods);
    case 3:
      return nav_key(Nav::del, mods);
    case 4:
    case 8:
      return nav_key(Nav::end, mods);
    case 5:
      return nav_key(Nav::page_up, mods);
    case 6:
      return nav_key(Nav::page_down, mods);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10, mods);
  if (n >= 17 && n <= 21) return function_key(n - 11, mods);
  if (n == 23 || n == 24) return function_key(n - 12, mods);
  // rxvt and the Linux console put Shift+F3 to Shift+F10 here.
  constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] == n) return function_key(static_cast<int>(i) + 3, mods | kShift);
  }
  return std::nullopt;
}

std::optional<std::string> csi_key(std::string_view params, char final, unsigned extra) {
  const auto values = parse_params(params);
  if (!values) return std::nullopt;
  const unsigned mods = modifiers_from_param((*values)[1]) | extra;
  if (const auto nav = nav_of_final(final)) return nav_key(*nav, mods);
  if (const auto nav = rxvt_arrow(final)) return nav_key(*nav, mods | kShift);
  if (final >= 'P' && final <= 'S') {
    // F1-F4 carry 1 first, if anything; a larger number is a reply, such as a cursor report
    // (CSI row ; column R).
    if ((*values)[0] > 1) return std::nullopt;
    return function_key(final - 'P' + 1, mods);
  }
  if (final == 'Z')
    return extra ? std::nullopt : std::optional<std::string>(extended(scan::kShiftTab));
  switch (final) {
    case '~':
      return tilde_key((*values)[0], mods);
    case '^':
      return tilde_key((*values)[0], extra | kCtrl);
    case '$':
      return tilde_key((*values)[0], extra | kShift);
    case '@':
      return tilde_key((*values)[0], extra | kCtrl | kShift);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ss3_key(std::string_view params, char final, unsigned extra) {
  const auto values = parse_params(params);
  if (!values) return std::nullopt;
  // SS3 carries its modifier as the only parameter ("ESC O 5 P") or the second one.
  const int param = (*values)[1] != 0 ? (*values)[1] : (*values)[0];
  const unsigned mods = modifiers_from_param(param) | extra;
  if (const auto nav = nav_of_final(final)) return nav_key(*nav, mods);
  if (const auto nav = rxvt_arrow(final)) return nav_key(*nav, mods | kCtrl);
  if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, mods);
  if (mods != 0) return std::nullopt;
  // The numeric keypad in application mode gives what its keys are labelled with.
  if (final == 'M') return std::string("\r");
  if (final == 'X') return std::string("=");
  if (final >= 'j' && final <= 'y') return std::string(1, "*+,-./0123456789"[final - 'j']);
  return std::nullopt;
}

// A control sequence that starts at s[0] = ESC, s[1] = '[' or 'O'. `extra`: the whole key
// came with an ESC (Alt) in front.
Step decode_sequence(std::string_view s, bool final, unsigned extra) {
  const bool csi = s[1] == '[';
  if (s.size() == 2) {
    if (!final) return kNeedMore;
    // ESC O on its own is Alt+Shift+O; ESC [ is Alt+[, punctuation.
    if (!csi && !extra) return give(2, *alt_key('O'));
    return drop(2);
  }
  if (csi && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E.
    if (s.size() == 3) return final ? drop(3) : kNeedMore;
    const char c = s[3];
    if (c >= 'A' && c <= 'E') return {4, function_key(c - 'A' + 1, extra)};
    return drop(c >= 0x20 && c < 0x7F ? 4 : 3);
  }
  std::size_t j = 2;
  while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
  const std::string_view params = s.substr(2, j - 2);
  // rxvt ends Shift+key with '$' (CSI 2 $), after a plain number only; elsewhere '$' is an
  // intermediate byte, as in a mode report (CSI ? 7 ; 1 $ y).
  const auto rxvt_dollar = [csi, params](char c) {
    return c == '$' && csi &&
           std::all_of(params.begin(), params.end(), [](char p) { return p >= '0' && p <= '9'; });
  };
  std::size_t intermediates = 0;
  while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F && !rxvt_dollar(s[j])) {
    ++j;
    ++intermediates;
  }
  if (j >= s.size()) {
    if (j >= kMaxSequence) return {j, std::nullopt, Skip::control};
    return final ? drop(j) : kNeedMore;
  }
  const char c = s[j];
  const bool is_final = (c >= 0x40 && c <= 0x7E) || rxvt_dollar(c);
  if (!is_final) {
    // A sequence broken by a control byte: what came before is lost, the byte itself counts.
    if (!csi && j == 2 && !extra) return give(2, *alt_key('O'));
    return drop(j);
  }
  if (intermediates != 0) return drop(j + 1);
  if (csi && c == 'M' && params.empty()) {
    // An X10 mouse report: CSI M and three bytes of button, column and row, any values.
    constexpr std::size_t kReport = 3;
    if (s.size() < j + 1 + kReport) return final ? drop(s.size()) : kNeedMore;
    return drop(j + 1 + kReport);
  }
  return {j + 1, csi ? csi_key(params, c, extra) : ss3_key(params, c, extra)};
}

// The introducers of the strings a terminal sends: OSC, DCS, APC, PM and SOS.
bool starts_string(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// The end of a string from `from` on: just past BEL or ST (ESC \), or at an ESC that starts
// something else. Nothing when the end has not arrived; `at_esc` then tells whether the
// last byte is an ESC that may yet become ST.
struct StringEnd {
  std::optional<std::size_t> end;
  bool at_esc = false;
};
StringEnd string_end(std::string_view s, std::size_t from) {
  for (std::size_t k = from; k < s.size(); ++k) {
    if (s[k] == kBel) return {k + 1};
    if (s[k] != kEsc) continue;
    if (k + 1 == s.size()) return {std::nullopt, true};
    return {s[k + 1] == '\\' ? k + 2 : k};
  }
  return {};
}

// A string that starts at s[0] = ESC, s[1] its introducer. Taken whole and dropped: no
// reply becomes typed text. On its own and then quiet, ESC P and ESC X are Alt+P and Alt+X.
Step decode_string(std::string_view s, bool final) {
  if (s.size() == 2) {
    if (!final) return kNeedMore;
    return {2, alt_key(s[1])};
  }
  const StringEnd end = string_end(s, 2);
  if (end.end) return drop(*end.end);
  if (final) return drop(s.size());
  if (s.size() < kMaxString) return kNeedMore;
  return {end.at_esc ? s.size() - 1 : s.size(), std::nullopt, Skip::string};
}

Step decode_escape(std::string_view s, bool final, bool utf8) {
  if (s.size() == 1) return final ? give(1, std::string(1, kEsc)) : kNeedMore;
  const char c = s[1];
  if (c == '[' || c == 'O') return decode_sequence(s, final, 0);
  if (starts_string(c)) return decode_string(s, final);
  if (c == kEsc) {
    // A sequence with ESC in front is the same key with Alt.
    if (s.size() == 2) return final ? drop(2) : kNeedMore;
    if (s[2] == '[' || s[2] == 'O') {
      Step step = decode_sequence(s.substr(1), final, kAlt);
      if (step.used != 0) step.used += 1;
      return step;
    }
    return drop(2);  // Alt+Esc
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    // Alt with a non-ASCII character: no PC key; drop the whole character.
    if (!utf8) return drop(2);
    const Utf8Step ch = decode_utf8(s.substr(1), final);
    if (ch.used == 0) return kNeedMore;
    return drop(1 + ch.used);
  }
  return {2, alt_key(c)};
}

Step decode_one(std::string_view s, bool final, bool utf8) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return decode_escape(s, final, utf8);
  if (b == 0x00) return give(1, extended(scan::kNullKey));  // Ctrl+2 / Ctrl+Space
  if (b == 0x7F) return give(1, "\b");
  if (b < 0x80) return give(1, std::string(1, static_cast<char>(b)));
  if (!utf8) return {1, character_key(b)};
  const Utf8Step ch = decode_utf8(s, final);
  if (ch.used == 0) return kNeedMore;
  return {ch.used, ch.ch ? character_key(*ch.ch) : std::nullopt};
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  held_ += bytes;
  decode(false);
}

std::optional<std::string> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::quiet_for(std::chrono::milliseconds quiet) {
  if (quiet >= kEscapeDelay) decode(true);
}

void KeyDecoder::clear() {
  held_.clear();
  keys_.clear();
  skip_ = Skip::none;
}

// Past the end of what is being skipped, from `at`; held_.size() when it has not ended.
std::size_t KeyDecoder::skip_from(std::size_t at) {
  const std::string_view s(held_);
  if (skip_ == Skip::control) {
    // The rest of an overlong control sequence: parameters and intermediates up to its final
    // byte. Any other byte ends it unfinished and counts.
    while (at < s.size() && s[at] >= 0x20 && s[at] <= 0x3F) ++at;
    if (at == s.size()) return at;
    skip_ = Skip::none;
    return s[at] >= 0x40 && s[at] <= 0x7E ? at + 1 : at;
  }
  const StringEnd end = string_end(s, at);
  if (end.end) {
    skip_ = Skip::none;
    return *end.end;
  }
  return end.at_esc ? s.size() - 1 : s.size();
}

void KeyDecoder::decode(bool final) {
  std::size_t at = 0;
  if (skip_ != Skip::none) {
    at = skip_from(0);
    if (final && skip_ != Skip::none) {
      // The end never came; what is held belongs to it.
      skip_ = Skip::none;
      at = held_.size();
    }
  }
  while (at < held_.size() && skip_ == Skip::none) {
    Step step = decode_one(std::string_view(held_).substr(at), final, utf8_);
    if (step.used == 0) break;
    at += step.used;
    if (step.key) keys_.push_back(std::move(*step.key));
    skip_ = step.skip;
    if (skip_ != Skip::none) at = skip_from(at);
  }
  held_.erase(0, at);
}

}  // namespace terminal
