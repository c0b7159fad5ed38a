/*
 * Assembles one logical line at a time from input that arrives in chunks. next() skips empty
 * lines, resets the state of the line, then calls read_physical() for the first physical line and
 * for each one that continues it. read_physical() passes pieces to append(), which collects the
 * name and parameters up to the colon, then keeps the value or hands it to pass_over(). Pieces may
 * split anywhere, so quote, escape and length state lives in members from one call to the next.
 */
#include "interchange/logical_lines.h"

#include <cctype>

#include "interchange/readers.h"
#include "interchange/unfold.h"

namespace interchange {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool names_quoted_printable(std::string_view head) {
  constexpr std::string_view kName = "QUOTED-PRINTABLE";
  // Adding on the left avoids the unsigned wrap that a subtraction would give for a head shorter
  // than the name.
  for (std::size_t i = 0; i + kName.size() <= head.size(); ++i) {
    std::size_t k = 0;
    while (k < kName.size() && std::toupper(static_cast<unsigned char>(head[i + k])) == kName[k]) {
      ++k;
    }
    if (k == kName.size()) return true;
  }
  return false;
}

std::string property_name(std::string_view head) {
  std::string name(head.substr(0, head.find_first_of(";:")));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

// The byte is returned as 0 to 255, so a byte above 0x7F is not mistaken for the -1 that means end
// of input.
int LogicalLines::peek_start() {
  for (;;) {
    in_.want(1);
    const std::string_view v = in_.view();
    if (v.empty()) return -1;
    if (v[0] != '\r' && v[0] != '\n') return static_cast<unsigned char>(v[0]);
    take_line_end();
  }
}

void LogicalLines::take_line_end() {
  // CR CR LF is the longest line end, so three bytes must be in view before it is measured.
  in_.want(3);
  const std::size_t n = line_end_at(in_.view(), 0);
  if (n == 0) return;
  in_.take(n);
  ++line_;
}

// An empty result means a line end or the end of the input. The view stays valid after take(), but
// not after the next more().
std::string_view LogicalLines::take_piece() {
  for (;;) {
    const std::string_view v = in_.view();
    if (v.empty()) {
      if (!in_.more()) return {};
      continue;
    }
    std::size_t n = 0;
    while (n < v.size() && v[n] != '\r' && v[n] != '\n') ++n;
    in_.take(n);
    return v.substr(0, n);
  }
}

void LogicalLines::read_physical(LogicalLine& out, bool fold) {
  const auto note = [&] {
    // One note per physical line, however many pieces of it were mended.
    if (noted_ != line_) notes_.push_back({line_, "invalid UTF-8"});
    noted_ = line_;
  };
  for (std::string_view piece; !(piece = take_piece()).empty();) {
    if (fold) {
      piece.remove_prefix(1);  // the fold's own blank
      fold = false;
    }
    if (rules_.mend_utf8) {
      bool bad = false;
      piece = mender_.mend(piece, bad);
      if (bad) note();
    }
    append(out, piece);
  }
  if (rules_.mend_utf8) {
    bool bad = false;
    const std::string_view rest = mender_.finish(bad);
    if (bad) {
      note();
      append(out, rest);
    }
  }
  take_line_end();
}

// The rest of the line is only counted: what is held of it is its name and parameters.
void LogicalLines::give_up(LogicalLine& out, std::string why) {
  out.too_long = std::move(why);
  out.passed_over = true;
  out.text.resize(head_);
  out.text.push_back(':');
  decode_ = false;
}

void LogicalLines::append(LogicalLine& out, std::string_view bytes) {
  if (bytes.empty()) return;
  length_ += bytes.size();
  last_ = bytes.back();
  const auto over = [&] {
    if (length_ <= kMaxLineBytes || !out.too_long.empty()) return false;
    give_up(out, "a content line longer than " + std::to_string(kMaxLineBytes >> 20) +
                     " MiB (the most one line may hold)");
    return true;
  };
  // The limit waits for the colon, because give_up() cuts the text back to head_, which is not
  // known earlier.
  if (colon_ && over()) return;
  if (out.passed_over) {
    pass_over(bytes);
    return;
  }
  if (!colon_) {
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
      // In CN="a:b":x the colon between a and b is skipped and the second one ends the head.
      if (bytes[i] == '"') quoted_ = !quoted_;
      if (bytes[i] == ':' && !quoted_) break;
    }
    out.text.append(bytes.substr(0, i));
    if (i == bytes.size() || out.text.size() > kMaxKeptLineBytes) {
      if (out.text.size() > kMaxKeptLineBytes) {
        throw BadInput(out.line, "a content line with more than " +
                                     std::to_string(kMaxKeptLineBytes >> 20) +
                                     " MiB before its value (the most a name and parameters "
                                     "may hold)");
      }
      return;
    }
    colon_ = true;
    head_ = out.text.size();
    // Set before the limit is tested, so that a line given up still takes in its soft-broken
    // continuations.
    soft_break_ = rules_.soft_breaks && names_quoted_printable(out.text);
    if (over()) return;
    if (!rules_.keep(out.text)) {
      decode_ = soft_break_ && rules_.decoded != nullptr && rules_.decoded(out.text);
      out.passed_over = true;
      out.text.push_back(':');
      pass_over(bytes.substr(i + 1));
      return;
    }
    // The colon stays in front of the value, since the text has only the head so far.
    bytes.remove_prefix(i);
  }
  out.text.append(bytes);
  if (out.text.size() > kMaxKeptLineBytes) {
    give_up(out, "a " + property_name(out.text) + " line longer than " +
                     std::to_string(kMaxKeptLineBytes >> 20) +
                     " MiB (the most a line Kalendro reads may hold)");
  }
}

void LogicalLines::pass_over(std::string_view value) {
  if (!rules_.soft_breaks) return;
  if (!decode_) {
    value_check_.feed(value);
    return;
  }
  decoded_.clear();
  for (const char c : value) {
    // A byte that breaks off an escape is read again from state 0, as it may start another: "==41"
    // gives "=A", and "=C3" gives 12 * 16 + 3 = 195.
    for (bool again = true; again;) {
      again = false;
      if (qp_state_ == 0) {
        if (c == '=') {
          qp_state_ = 1;
        } else {
          decoded_.push_back(c);
        }
      } else if (qp_state_ == 1) {
        if (hex(c) >= 0) {
          qp_high_ = c;
          qp_state_ = 2;
        } else {
          decoded_.push_back('=');
          qp_state_ = 0;
          again = true;
        }
      } else if (hex(c) >= 0) {
        decoded_.push_back(static_cast<char>(hex(qp_high_) * 16 + hex(c)));
        qp_state_ = 0;
      } else {
        decoded_.append({'=', qp_high_});
        qp_state_ = 0;
        again = true;
      }
    }
  }
  value_check_.feed(decoded_);
}

bool LogicalLines::next(LogicalLine& out) {
  // Must come before out.line is set, since skipping empty lines advances line_.
  int start = peek_start();
  if (start < 0) return false;
  out.line = line_;
  out.text.clear();
  out.passed_over = false;
  out.value_utf8 = true;
  out.too_long.clear();
  length_ = head_ = 0;
  colon_ = quoted_ = soft_break_ = decode_ = false;
  last_ = 0;
  qp_state_ = 0;
  value_check_ = {};
  // The input's first line is a line even when it starts with a blank: it continues nothing.
  read_physical(out, false);
  for (;;) {
    start = peek_start();
    if (start == ' ' || start == '\t') {
      read_physical(out, true);
    } else if (start >= 0 && soft_break_ && last_ == '=') {
      if (!out.passed_over) {
        // The "=" was already appended as the last byte of the value.
        out.text.pop_back();
      } else if (decode_) {
        qp_state_ = 0;  // the "=" held back was the soft break
      }
      last_ = 0;
      read_physical(out, false);
    } else {
      break;
    }
  }
  // An escape still unfinished at the end of the line is plain text and is checked as such. A line
  // past a limit reports valid UTF-8, because its value was not checked in full.
  if (out.passed_over && rules_.soft_breaks) {
    if (qp_state_ != 0) {
      decoded_.assign(qp_state_ == 1 ? std::string("=") : std::string{'=', qp_high_});
      value_check_.feed(decoded_);
    }
    out.value_utf8 = value_check_.finish() || !out.too_long.empty();
  }
  return true;
}

}  // namespace interchange
