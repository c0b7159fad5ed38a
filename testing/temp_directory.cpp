/*
 * Creates and removes a test's private directory, and reads and writes whole files in binary mode.
 * Failing to create the directory throws, while errors during its removal are ignored.
 */
#include "testing/temp_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TempDirectory::TempDirectory() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable string that then holds
  // the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kalendro-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // A test may have taken away the write permission; give it back so the content can go.
  ::chmod(path_.c_str(), 0700);
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nothing, while an empty one gives an empty string.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Bytes> read_file_bytes(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  return to_bytes(*text);
}

}  // namespace test_support
