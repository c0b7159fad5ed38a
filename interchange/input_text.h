// An import's input as text, read from its ByteSource a chunk at a time: the readers look at
// what has been read and not yet taken, and ask for more. Every byte is checked as it comes
// in, so that a NUL byte (and, where the format is UTF-8 throughout, a malformed sequence)
// refuses the input with its line however far in it is. Lines are counted as everywhere in
// the import: from 1, ended by CR, LF, CRLF or CR CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "interchange/byte_source.h"

namespace interchange {

// The line a byte stands on, fed the bytes in order.
class LineCount {
 public:
  void feed(char c) {
    if (c == '\n') {
      ++line_;
      pending_ = 0;
    } else if (c == '\r') {
      if (pending_ == 2) ++line_;  // the first of three CRs ends a line of its own
      pending_ = pending_ == 0 ? 1 : 2;
    } else if (pending_ != 0) {
      line_ += pending_;
      pending_ = 0;
    }
  }
  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (pending_ == 0) {
        // Before the next CR every line end is a LF of its own.
        const std::string_view run = bytes.substr(0, bytes.find('\r'));
        for (std::size_t lf = run.find('\n'); lf != std::string_view::npos;
             lf = run.find('\n', lf + 1)) {
          ++line_;
        }
        bytes.remove_prefix(run.size());
        if (bytes.empty()) return;
      }
      feed(bytes.front());
      bytes.remove_prefix(1);
    }
  }
  // The line of the next byte, unless that byte is a LF that ends the line before.
  int line() const { return line_ + pending_; }

 private:
  int line_ = 1;
  int pending_ = 0;  // CRs read whose line end is not yet told apart (CR, CRLF or CR CR LF)
};

class InputText {
 public:
  explicit InputText(ByteSource& source) : source_(source) {}

  // What has been read and not yet taken; valid until the next more().
  std::string_view view() const { return std::string_view(buffer_).substr(taken_); }
  void take(std::size_t n) { taken_ += n; }
  // Reads the next chunk after what is not yet taken; false at the end of the input. Throws
  // BadInput for a NUL byte or a refused sequence, ReadFailure when the source fails.
  bool more();
  // view() holds at least `n` bytes unless the input ends first.
  void want(std::size_t n) {
    while (view().size() < n && more()) {
    }
  }
  bool at_end() {
    want(1);
    return view().empty();
  }

  // Malformed UTF-8 anywhere from here on refuses the input (CSV and JSON are UTF-8 only).
  void refuse_invalid_utf8();
  // Reads the rest only to look for what outranks a fault already found: a NUL byte, and
  // then (while it is refused) malformed UTF-8. Throws that as more() would.
  void drain();
  // Whether a NUL byte was found, which nothing outranks.
  bool found_nul() const { return found_nul_; }

 private:
  void check(std::size_t from);
  void check_utf8();
  [[noreturn]] void fail(std::size_t at, const char* what);

  ByteSource& source_;
  std::string buffer_;
  std::size_t taken_ = 0;
  std::size_t checked_ = 0;  // of buffer_: bytes whose UTF-8 is judged
  LineCount lines_;          // over buffer_[0, counted_)
  std::size_t counted_ = 0;
  bool ended_ = false;
  bool check_utf8_ = false;
  bool found_nul_ = false;
};

// Malformed sequences of a text that comes in pieces, each replaced by U+FFFD as
// replace_invalid_utf8 would replace them in the whole; a sequence split between pieces is
// held back until its end comes.
class Utf8Mender {
 public:
  // `piece` mended; valid until the next call. `bad` is set when a sequence was replaced.
  std::string_view mend(std::string_view piece, bool& bad);
  // The end of the text: a sequence held back is malformed.
  std::string_view finish(bool& bad);

 private:
  std::string carry_, joined_, out_;
};

// Whether a text that comes in pieces is valid UTF-8.
class Utf8Check {
 public:
  void feed(std::string_view piece);
  bool finish() {
    if (!carry_.empty()) valid_ = false;
    carry_.clear();
    return valid_;
  }

 private:
  std::string carry_;
  bool valid_ = true;
};

}  // namespace interchange
