// Standard output as a byte stream, where the run-time error report and "*Break*" go.
#pragma once

#include <string_view>

namespace console {

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void write(std::string_view bytes) = 0;
  // Standard output is not the console (a file or a pipe).
  virtual bool redirected() const = 0;
};

}  // namespace console
