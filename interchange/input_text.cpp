/*
 * Buffers an import's input a chunk at a time, judging bytes as they arrive, and mends or checks
 * UTF-8 in texts that come in pieces. Offsets into the one buffer mark what is taken, judged and
 * counted for lines; each read drops only bytes both taken and judged, then rebases the offsets. A
 * sequence split at a boundary is held until its end, or the end of the text, decides it.
 */
#include "interchange/input_text.h"

#include <cstring>

#include "interchange/readers.h"

namespace interchange {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool InputText::more() {
  if (ended_) return false;
  // What is taken and judged goes; the lines are counted through it first.
  const std::size_t keep_from = std::min(taken_, checked_);
  lines_.feed(std::string_view(buffer_).substr(counted_, keep_from - counted_));
  buffer_.erase(0, keep_from);
  taken_ -= keep_from;
  checked_ -= keep_from;
  counted_ = 0;
  const std::size_t at = buffer_.size();
  buffer_.resize(at + kChunkBytes);
  std::size_t got = 0;
  try {
    got = source_.read(std::span(buffer_).subspan(at));
  } catch (...) {
    // Without this, the room made for the chunk would show in view() as zero bytes.
    buffer_.resize(at);
    ended_ = true;
    throw;
  }
  buffer_.resize(at + got);
  // Set before check(), so that a sequence still cut short at the end is refused instead of waited
  // for.
  if (got == 0) ended_ = true;
  check(at);
  return got > 0;
}

void InputText::fail(std::size_t at, const char* what) {
  lines_.feed(std::string_view(buffer_).substr(counted_, at - counted_));
  const int line = lines_.line();
  // The rest is counted too: the input may still be read on, for what outranks this.
  lines_.feed(std::string_view(buffer_).substr(at));
  buffer_.clear();
  taken_ = checked_ = counted_ = 0;
  throw BadInput(line, what);
}

void InputText::check(std::size_t from) {
  // Searched before the UTF-8 check, so that a NUL outranks a malformed sequence standing earlier
  // in the same chunk.
  if (const void* nul = std::memchr(buffer_.data() + from, '\0', buffer_.size() - from)) {
    found_nul_ = true;
    fail(static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data()),
         "NUL byte; not a text file");
  }
  check_utf8();
}

void InputText::check_utf8() {
  if (!check_utf8_) {
    checked_ = buffer_.size();
    return;
  }
  const std::string_view text = std::string_view(buffer_).substr(checked_);
  if (const auto bad = base::utf8_error(text)) {
    const base::Utf8Char c = base::decode_utf8(text.substr(*bad));
    // A chunk ending in E2 82 leaves checked_ at the E2, so both bytes stay buffered, even if
    // taken, until AC completes them.
    if (!c.cut_short || ended_) {
      check_utf8_ = false;  // told once; what may still outrank it is a NUL byte
      fail(checked_ + *bad, "invalid UTF-8");
    }
    checked_ += *bad;  // the rest of the sequence is still to come
  } else {
    checked_ = buffer_.size();
  }
}

void InputText::refuse_invalid_utf8() {
  check_utf8_ = true;
  checked_ = taken_;
  check_utf8();
}

void InputText::drain() {
  do {
    taken_ = buffer_.size();
  } while (more());
}

std::string_view Utf8Mender::mend(std::string_view piece, bool& bad) {
  std::string_view text = piece;
  if (!carry_.empty()) {
    // Joined outside carry_, since text may still view these bytes when carry_ is given a new tail
    // below.
    joined_.assign(carry_).append(piece);
    carry_.clear();
    text = joined_;
  }
  std::size_t done = 0;
  bool copied = false;
  while (const auto error = base::utf8_error(text.substr(done))) {
    const std::size_t at = done + *error;
    const base::Utf8Char c = base::decode_utf8(text.substr(at));
    if (c.cut_short) {
      carry_.assign(text.substr(at));
      text = text.substr(0, at);
      break;
    }
    if (!copied) out_.clear();
    copied = bad = true;
    out_.append(text.substr(done, at - done)).append(kReplacement);
    done = at + c.length;
  }
  if (!copied) return text;
  return out_.append(text.substr(done));
}

std::string_view Utf8Mender::finish(bool& bad) {
  if (carry_.empty()) return {};
  carry_.clear();
  bad = true;
  return kReplacement;
}

void Utf8Check::feed(std::string_view piece) {
  if (!valid_) return;
  std::size_t i = 0;
  // Byte by byte, so that the rest starts on a sequence boundary: with E2 82 held, a piece AC 41
  // completes the sequence and leaves 41.
  while (!carry_.empty() && i < piece.size()) {
    carry_.push_back(piece[i++]);
    const base::Utf8Char c = base::decode_utf8(carry_);
    if (c.cut_short) continue;
    if (!c.value) {
      valid_ = false;
      return;
    }
    carry_.clear();
  }
  const std::string_view rest = piece.substr(i);
  if (const auto error = base::utf8_error(rest)) {
    if (base::decode_utf8(rest.substr(*error)).cut_short) {
      carry_.assign(rest.substr(*error));
    } else {
      valid_ = false;
    }
  }
}

}  // namespace interchange
