// The list of the program's open files. Every ending closes what it holds, so no ending
// leaves a file open, whichever way the program stops.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // The name the file was opened under.
  virtual const std::string& file_name() const = 0;
  // Closes the file as the program ends; must not throw.
  virtual void close_at_ending() noexcept = 0;
};

class OpenFiles {
 public:
  void add(OpenFile* file);
  void remove(OpenFile* file);
  bool holds(std::string_view file_name) const;
  bool empty() const { return files_.empty(); }
  // Closes every file still open, the most recent first.
  void close_all() noexcept;

 private:
  std::vector<OpenFile*> files_;
};

}  // namespace base
