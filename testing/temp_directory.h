// A fresh directory under the system's temporary directory for one test, removed with
// everything in it at the end, and whole-file reads and writes of real files in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "testing/records.h"

namespace test_support {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes);
inline void write_file(const std::string& path, const Bytes& bytes) {
  write_file(path, to_string(bytes));
}
// The file's bytes, or nothing when there is no file of that name.
std::optional<std::string> read_file(const std::string& path);
std::optional<Bytes> read_file_bytes(const std::string& path);

}  // namespace test_support
