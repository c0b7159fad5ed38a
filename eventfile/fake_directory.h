// A fresh temporary directory for tests with real files, removed with its content at the
// end, and small helpers to build and read back file images record by record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eventfile {

using Bytes = std::vector<std::uint8_t>;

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

// One 56-byte event record: month, day, year, then the text blank-filled to 50.
Bytes event_bytes(int month, int day, int year, std::string_view text);
// Records joined into a file image.
Bytes join(const std::vector<Bytes>& records);
// A record 1 that no operation may change: every byte distinct from its neighbours.
Bytes reserved_record();

void write_file(const std::string& path, const Bytes& bytes);
// The file's bytes, or nothing when there is no file of that name.
std::optional<Bytes> read_file(const std::string& path);

}  // namespace eventfile
