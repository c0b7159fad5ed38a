// The logical lines of iCalendar and vCard text read from an InputText: a line ends at CR,
// LF, CRLF or CR CR LF; one that starts with a blank or a tab continues the one before,
// whatever the octet before the fold was; empty lines are passed over. Each line keeps the
// number of the physical line it starts on. Only the lines a reader wants are held whole:
// from the name and parameters the reader says whether it wants the value, and a value it
// does not want (a photo, an attachment) is counted and passed over as it comes in. A line
// past kMaxLineBytes, or a wanted one past kMaxKeptLineBytes, is passed over and marked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/import.h"
#include "interchange/input_text.h"

namespace interchange {

struct LogicalLine {
  int line = 0;
  // The unfolded line; when its value was passed over, only what comes before the colon,
  // and the colon.
  std::string text;
  bool passed_over = false;
  bool value_utf8 = true;  // passed over (vCard): its value, decoded, was valid UTF-8
  // Empty, or the limit the line passed: then its value was passed over, whatever the reader
  // wanted, and the line costs the card or event it is in.
  std::string too_long;
};

struct LineRules {
  // From what comes before the line's first colon outside quotes: whether its value is read.
  bool (*keep)(std::string_view head) = nullptr;
  // iCalendar: each malformed UTF-8 sequence replaced as it is read, one note per line that
  // had one, since a property Kalendro does not use must not cost the file.
  bool mend_utf8 = false;
  // vCard 2.1: a quoted-printable value ending in "=" goes on in the next line, whatever
  // that starts with, and a value passed over is still checked for UTF-8, decoded first
  // where this says, from the name and parameters, that it is quoted-printable.
  bool soft_breaks = false;
  bool (*decoded)(std::string_view head) = nullptr;
};

class LogicalLines {
 public:
  LogicalLines(InputText& in, LineRules rules, std::vector<ImportNote>& notes)
      : in_(in), rules_(rules), notes_(notes) {}
  // The next line into `out`; false at the end of the input. Throws BadInput at a limit.
  bool next(LogicalLine& out);

 private:
  int peek_start();
  void take_line_end();
  std::string_view take_piece();
  void read_physical(LogicalLine& out, bool fold);
  void append(LogicalLine& out, std::string_view bytes);
  void pass_over(std::string_view value);
  void give_up(LogicalLine& out, std::string why);

  InputText& in_;
  LineRules rules_;
  std::vector<ImportNote>& notes_;
  int line_ = 1;  // of the physical line being read
  Utf8Mender mender_;
  int noted_ = 0;  // the last line noted for invalid UTF-8
  // The logical line being read:
  std::size_t length_ = 0;
  std::size_t head_ = 0;  // of out.text: the bytes before the colon
  bool colon_ = false, quoted_ = false;
  bool soft_break_ = false;  // the line names QUOTED-PRINTABLE: a final "=" joins the next
  bool decode_ = false;      // its value passed over is decoded before it is checked
  char last_ = 0;
  int qp_state_ = 0;  // of a quoted-printable value passed over: 1 after "=", 2 after "=X"
  char qp_high_ = 0;
  std::string decoded_;
  Utf8Check value_check_;
};

}  // namespace interchange
