// Another program run to its end, for what only it can do (systemctl, crontab): found on
// PATH as the shell finds it, `input` as its standard input, its standard output kept, its
// standard error the caller's own unless `quiet`, which keeps it in the output too. The
// status is its exit status, 128 + the signal that ended it, or 127 when it could not be
// started.
#pragma once

#include <string>
#include <vector>

namespace commands {

struct ChildResult {
  int status = 127;
  std::string output;
};

ChildResult run_child(const std::vector<std::string>& argv, const std::string& input = "",
                      bool quiet = false);

}  // namespace commands
