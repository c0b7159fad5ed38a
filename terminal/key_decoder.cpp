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
using console::Key;

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr unsigned char kSt8 = 0x9C;     // ST as one 8-bit byte
constexpr unsigned char kC1Lead = 0xC2;  // the first byte of a C1 control in UTF-8
// Long enough for any key a terminal sends; a longer control sequence is noise, and the
// rest of it is skipped rather than held.
constexpr std::size_t kMaxSequence = 32;

using Skip = KeyDecoder::Skip;

// One decoding step over the held bytes: `used` bytes taken, giving `key` or nothing (a
// dropped key), and what to skip after them. used == 0: the bytes are the start of something
// longer; wait for more.
struct Step {
  std::size_t used = 0;
  std::optional<Key> key;
  Skip skip = Skip::none;
};
constexpr Step kNeedMore{};
Step drop(std::size_t used) { return {used, std::nullopt}; }
Step give(std::size_t used, Key key) { return {used, key}; }

Key extended(int code) { return Key::scan_code(static_cast<std::uint8_t>(code)); }
Key character(char c) { return Key::character(static_cast<std::uint8_t>(c)); }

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

// What a sequence stands for. A cursor-block key has a scan code plain (Shift too) and
// maybe one with Ctrl, none with Alt; a function key has one with each modifier; a fixed
// key or a text is given only without modifiers.
struct Target {
  enum class Kind : std::uint8_t { cursor, function, fixed, text };
  Kind kind;
  std::uint8_t code;      // cursor, fixed: the scan code; function: 1-12; text: the character
  std::uint8_t ctrl = 0;  // cursor: the scan code with Ctrl, 0 for none
};
constexpr Target cursor(std::uint8_t plain, std::uint8_t ctrl = 0) {
  return {Target::Kind::cursor, plain, ctrl};
}
constexpr Target fkey(int n) { return {Target::Kind::function, static_cast<std::uint8_t>(n)}; }
constexpr Target fixed(std::uint8_t code) { return {Target::Kind::fixed, code}; }
constexpr Target text(char c) { return {Target::Kind::text, static_cast<std::uint8_t>(c)}; }

// A sequence by its form: the introducer ('[' for CSI, 'O' for SS3, "[[" for the Linux
// console's F-keys), the key's number where the final byte is '~', and the final byte.
// `mods`: what the form itself says of the modifiers.
struct KeyRow {
  std::string_view form;
  Target target;
  unsigned mods = 0;
};

constexpr KeyRow kKeyRows[] = {
    // Cursor keys, in xterm's normal and application modes.
    {"[A", cursor(scan::kUp)},
    {"[B", cursor(scan::kDown)},
    {"[C", cursor(scan::kRight, scan::kCtrlRight)},
    {"[D", cursor(scan::kLeft, scan::kCtrlLeft)},
    {"[H", cursor(scan::kHome, scan::kCtrlHome)},
    {"[F", cursor(scan::kEnd, scan::kCtrlEnd)},
    {"OA", cursor(scan::kUp)},
    {"OB", cursor(scan::kDown)},
    {"OC", cursor(scan::kRight, scan::kCtrlRight)},
    {"OD", cursor(scan::kLeft, scan::kCtrlLeft)},
    {"OH", cursor(scan::kHome, scan::kCtrlHome)},
    {"OF", cursor(scan::kEnd, scan::kCtrlEnd)},
    // rxvt: Shift+arrow as CSI a-d, Ctrl+arrow as SS3 a-d.
    {"[a", cursor(scan::kUp), kShift},
    {"[b", cursor(scan::kDown), kShift},
    {"[c", cursor(scan::kRight, scan::kCtrlRight), kShift},
    {"[d", cursor(scan::kLeft, scan::kCtrlLeft), kShift},
    {"Oa", cursor(scan::kUp), kCtrl},
    {"Ob", cursor(scan::kDown), kCtrl},
    {"Oc", cursor(scan::kRight, scan::kCtrlRight), kCtrl},
    {"Od", cursor(scan::kLeft, scan::kCtrlLeft), kCtrl},
    {"[Z", fixed(scan::kShiftTab)},
    // VT220, Linux console, xterm and rxvt editing keys.
    {"[1~", cursor(scan::kHome, scan::kCtrlHome)},
    {"[7~", cursor(scan::kHome, scan::kCtrlHome)},
    {"[2~", cursor(scan::kInsert)},
    {"[3~", cursor(scan::kDelete)},
    {"[4~", cursor(scan::kEnd, scan::kCtrlEnd)},
    {"[8~", cursor(scan::kEnd, scan::kCtrlEnd)},
    {"[5~", cursor(scan::kPageUp, scan::kCtrlPageUp)},
    {"[6~", cursor(scan::kPageDown, scan::kCtrlPageDown)},
    // F1-F4 as SS3 and, with modifiers, as CSI; F1-F5 of the Linux console.
    {"OP", fkey(1)},
    {"OQ", fkey(2)},
    {"OR", fkey(3)},
    {"OS", fkey(4)},
    {"[P", fkey(1)},
    {"[Q", fkey(2)},
    {"[R", fkey(3)},
    {"[S", fkey(4)},
    {"[[A", fkey(1)},
    {"[[B", fkey(2)},
    {"[[C", fkey(3)},
    {"[[D", fkey(4)},
    {"[[E", fkey(5)},
    // F1-F12 as VT220 numbers.
    {"[11~", fkey(1)},
    {"[12~", fkey(2)},
    {"[13~", fkey(3)},
    {"[14~", fkey(4)},
    {"[15~", fkey(5)},
    {"[17~", fkey(6)},
    {"[18~", fkey(7)},
    {"[19~", fkey(8)},
    {"[20~", fkey(9)},
    {"[21~", fkey(10)},
    {"[23~", fkey(11)},
    {"[24~", fkey(12)},
    // rxvt and the Linux console put Shift+F3 to Shift+F10 here.
    {"[25~", fkey(3), kShift},
    {"[26~", fkey(4), kShift},
    {"[28~", fkey(5), kShift},
    {"[29~", fkey(6), kShift},
    {"[31~", fkey(7), kShift},
    {"[32~", fkey(8), kShift},
    {"[33~", fkey(9), kShift},
    {"[34~", fkey(10), kShift},
    // The numeric keypad in application mode gives what its keys are labelled with.
    {"OM", text('\r')},
    {"OX", text('=')},
    {"Oj", text('*')},
    {"Ok", text('+')},
    {"Ol", text(',')},
    {"Om", text('-')},
    {"On", text('.')},
    {"Oo", text('/')},
    {"Op", text('0')},
    {"Oq", text('1')},
    {"Or", text('2')},
    {"Os", text('3')},
    {"Ot", text('4')},
    {"Ou", text('5')},
    {"Ov", text('6')},
    {"Ow", text('7')},
    {"Ox", text('8')},
    {"Oy", text('9')},
};

std::optional<Key> key_of(Target target, unsigned mods) {
  const int level = modifier_level(mods);
  switch (target.kind) {
    case Target::Kind::cursor: {
      const int code = level <= 1 ? target.code : level == 2 ? target.ctrl : 0;
      if (code == 0) return std::nullopt;
      return extended(code);
    }
    case Target::Kind::function: {
      const int n = target.code;
      if (n <= 10) {
        constexpr std::array<int, 4> kBase = {scan::kF1, scan::kShiftF1, scan::kCtrlF1,
                                              scan::kAltF1};
        return extended(kBase[level] + n - 1);
      }
      // F11 and F12, then both with Shift, Ctrl and Alt.
      return extended(scan::kF11 + 2 * level + n - 11);
    }
    case Target::Kind::fixed:
      if (mods != 0) return std::nullopt;
      return extended(target.code);
    case Target::Kind::text:
      if (mods != 0) return std::nullopt;
      return Key::character(target.code);
  }
  return std::nullopt;
}

std::optional<Key> key_of_form(std::string_view form, unsigned mods) {
  const auto row = std::find_if(std::begin(kKeyRows), std::end(kKeyRows),
                                [form](const KeyRow& r) { return r.form == form; });
  if (row == std::end(kKeyRows)) return std::nullopt;
  return key_of(row->target, mods | row->mods);
}

std::optional<Key> alt_key(char c) {
  if (c >= 'a' && c <= 'z') return extended(scan::kAltLetter[static_cast<std::size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return extended(scan::kAltLetter[static_cast<std::size_t>(c - 'A')]);
  if (c >= '1' && c <= '9') return extended(scan::kAlt1 + (c - '1'));
  if (c == '0') return extended(scan::kAlt0);
  if (c == '-') return extended(scan::kAltMinus);
  if (c == '=') return extended(scan::kAltEquals);
  return std::nullopt;
}

// One UTF-8 character at the front of `s`; `ch` unset when it is malformed, used == 0 while
// it is unfinished.
struct Utf8Step {
  std::size_t used = 0;
  std::optional<char32_t> ch;
};

Utf8Step decode_utf8(std::string_view s) {
  const base::Utf8Char c = base::decode_utf8(s);
  if (c.cut_short) return {0, std::nullopt};  // the rest may still come, however late
  return {c.length, c.value};
}

std::optional<Key> character_key(char32_t ch) {
  const std::optional<std::uint8_t> code = base::cp437_from_unicode(ch);
  // 253 is the PC's own "no key" code; 224 and 240 are the prefixes of the separate cursor
  // block, which the keyboard never delivers as characters.
  if (!code || *code == 253 || *code == 224 || *code == 240) return std::nullopt;
  return Key::character(*code);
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

// rxvt's CSI n ^ / $ / @ are CSI n ~ with Ctrl, Shift or both.
unsigned numbered_final_mods(char final) {
  if (final == '^') return kCtrl;
  if (final == '$') return kShift;
  if (final == '@') return kCtrl | kShift;
  return 0;
}

// The key of a whole control sequence, from its table row. `extra`: an ESC (Alt) came first.
std::optional<Key> sequence_key(char intro, std::string_view params, char final, unsigned extra) {
  const auto values = parse_params(params);
  if (!values) return std::nullopt;
  std::string form(1, intro);
  unsigned mods = extra;
  if (intro == '[' && (final == '~' || numbered_final_mods(final) != 0)) {
    form += std::to_string((*values)[0]);
    form += '~';
    mods |= modifiers_from_param((*values)[1]) | numbered_final_mods(final);
  } else if (intro == '[') {
    // Any number first is 1; a larger one is a reply, such as a cursor report (CSI r;c R).
    if ((*values)[0] > 1) return std::nullopt;
    form += final;
    mods |= modifiers_from_param((*values)[1]);
  } else {
    // SS3 carries its modifier as the only parameter ("ESC O 5 P") or the second one.
    form += final;
    mods |= modifiers_from_param((*values)[1] != 0 ? (*values)[1] : (*values)[0]);
  }
  return key_of_form(form, mods);
}

// A control sequence whose introducer `intro` ('[' or 'O') ends before s[body]. `c1`: the
// introducer was one C1 control, which no key gives alone. Begun (a C1 introducer, or a byte
// after ESC [), it waits for its end whatever the pause. `extra`: an ESC (Alt) came first.
Step decode_sequence(std::string_view s, std::size_t body, char intro, bool c1, bool final,
                     unsigned extra) {
  const bool csi = intro == '[';
  if (s.size() == body) {
    if (c1 || !final) return kNeedMore;
    // ESC O on its own is Alt+Shift+O; ESC [ is Alt+[, punctuation.
    if (!csi && !extra) return give(body, *alt_key('O'));
    return drop(body);
  }
  if (csi && s[body] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
    if (s.size() == body + 1) return kNeedMore;
    const char c = s[body + 1];
    if (c < 0x20 || c >= 0x7F) return drop(body + 1);
    return {body + 2, key_of_form(std::string("[[") + c, extra)};
  }
  std::size_t j = body;
  while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
  const std::string_view params = s.substr(body, j - body);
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
    return kNeedMore;
  }
  const char c = s[j];
  const bool is_final = (c >= 0x40 && c <= 0x7E) || rxvt_dollar(c);
  if (!is_final) {
    // A sequence broken by a control byte: what came before is lost, the byte itself counts.
    if (!csi && !c1 && j == body && !extra) return give(body, *alt_key('O'));
    return drop(j);
  }
  if (intermediates != 0) return drop(j + 1);
  if (csi && c == 'M' && params.empty()) {
    // An X10 mouse report: CSI M and three bytes of button, column and row, any values.
    constexpr std::size_t kReport = 3;
    if (s.size() < j + 1 + kReport) return kNeedMore;
    return drop(j + 1 + kReport);
  }
  return {j + 1, sequence_key(intro, params, c, extra)};
}

// The introducers of the strings a terminal sends: OSC, DCS, APC, PM and SOS.
bool starts_string(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// The end of a string from `from` on: just past BEL or ST (ESC \, 0x9C where `st_8bit`, or
// C2 9C in UTF-8), or at an ESC that starts something else. Unset while the end has not
// arrived; `held` is then where the bytes start that may yet become ST.
struct StringEnd {
  std::optional<std::size_t> end;
  std::size_t held = 0;
};
StringEnd string_end(std::string_view s, std::size_t from, bool st_8bit, bool utf8) {
  for (std::size_t k = from; k < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if (b == kBel || (st_8bit && b == kSt8)) return {k + 1};
    if (utf8 && b == kC1Lead) {
      if (k + 1 == s.size()) return {std::nullopt, k};
      if (static_cast<unsigned char>(s[k + 1]) == kSt8) return {k + 2};
      continue;
    }
    if (b != kEsc) continue;
    if (k + 1 == s.size()) return {std::nullopt, k};
    return {s[k + 1] == '\\' ? k + 2 : k};
  }
  return {std::nullopt, s.size()};
}

// The C1 control `code`, ending before s[body], when it introduces a sequence or a string.
// `eight_bit`: it came as one byte, and then so may its ST.
std::optional<Step> decode_c1(std::string_view s, std::size_t body, unsigned char code,
                              bool eight_bit, bool final) {
  switch (code) {
    case 0x9B:
      return decode_sequence(s, body, '[', true, final, 0);
    case 0x8F:
      return decode_sequence(s, body, 'O', true, final, 0);
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
      return Step{body, std::nullopt, eight_bit ? Skip::string_8bit : Skip::string};
    default:
      return std::nullopt;
  }
}

Step decode_escape(std::string_view s, bool final, bool utf8) {
  if (s.size() == 1) return final ? give(1, character(kEsc)) : kNeedMore;
  const char c = s[1];
  if (c == '[' || c == 'O') return decode_sequence(s, 2, c, false, final, 0);
  if (starts_string(c)) {
    // A string has begun once a byte follows its introducer; on their own and then quiet,
    // ESC P and ESC X are Alt+P and Alt+X.
    if (s.size() > 2) return {2, std::nullopt, Skip::string};
    return final ? Step{2, alt_key(c)} : kNeedMore;
  }
  if (c == kEsc) {
    // A sequence with ESC in front is the same key with Alt.
    if (s.size() == 2) return final ? drop(2) : kNeedMore;
    if (s[2] == '[' || s[2] == 'O') return decode_sequence(s, 3, s[2], false, final, kAlt);
    return drop(2);  // Alt+Esc
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    // Alt with a non-ASCII character: no PC key; drop the whole character.
    if (!utf8) return drop(2);
    const Utf8Step ch = decode_utf8(s.substr(1));
    if (ch.used == 0) return kNeedMore;
    return drop(1 + ch.used);
  }
  return {2, alt_key(c)};
}

Step decode_one(std::string_view s, bool final, bool utf8) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return decode_escape(s, final, utf8);
  if (b == 0x00) return give(1, extended(scan::kNullKey));  // Ctrl+2 / Ctrl+Space
  if (b == 0x7F) return give(1, character('\b'));
  if (b < 0x80) return give(1, Key::character(b));
  // Typed text never holds a C1 control, as one byte or in UTF-8: it can only be a reply.
  if (const auto step = decode_c1(s, 1, b, true, final)) return *step;
  if (!utf8) return {1, character_key(b)};
  if (b == kC1Lead && s.size() >= 2) {
    if (const auto step = decode_c1(s, 2, static_cast<unsigned char>(s[1]), false, final)) {
      return *step;
    }
  }
  const Utf8Step ch = decode_utf8(s);
  if (ch.used == 0) return kNeedMore;
  return {ch.used, ch.ch ? character_key(*ch.ch) : std::nullopt};
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  held_ += bytes;
  decode(false);
}

std::optional<Key> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::quiet_for(std::chrono::milliseconds quiet) {
  if (quiet >= kEscapeDelay && quiet_decides_) decode(true);
}

void KeyDecoder::clear() {
  held_.clear();
  keys_.clear();
  skip_ = Skip::none;
  quiet_decides_ = false;
}

// Past the end of what is being skipped, from `at`; where the bytes start that are held
// when it has not ended.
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
  const StringEnd end = string_end(s, at, skip_ == Skip::string_8bit || !utf8_, utf8_);
  if (!end.end) return end.held;
  skip_ = Skip::none;
  return *end.end;
}

void KeyDecoder::decode(bool final) {
  std::size_t at = skip_ != Skip::none ? skip_from(0) : 0;
  while (at < held_.size() && skip_ == Skip::none) {
    Step step = decode_one(std::string_view(held_).substr(at), final, utf8_);
    if (step.used == 0) break;
    at += step.used;
    if (step.key) keys_.push_back(*step.key);
    skip_ = step.skip;
    if (skip_ != Skip::none) at = skip_from(at);
  }
  held_.erase(0, at);
  // Whether the quiet would decide the held bytes: what it would make of them uses some.
  quiet_decides_ =
      skip_ == Skip::none && !held_.empty() && decode_one(held_, true, utf8_).used != 0;
}

}  // namespace terminal
