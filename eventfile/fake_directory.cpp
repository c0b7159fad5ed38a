/*
 * Gives a test its own directory on disk and the byte images to put there. event_bytes uses the
 * same description_field and encode as other callers, so a layout change reaches these images too;
 * join chains them for write_file, and read_file fetches the result for comparison.
 */
#include "eventfile/fake_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "eventfile/event_record.h"

namespace eventfile {

TempDirectory::TempDirectory() {
  // mkdtemp overwrites the six X in place, so the string must be writable and afterwards holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kalendro-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // With an error code remove_all reports failure without throwing, which would end the program
  // inside a destructor.
  std::error_code ignored;
  // A test may have taken away the write permission; give it back so the content can go.
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

Bytes event_bytes(int month, int day, int year, std::string_view text) {
  EventRecord record;
  record.month = static_cast<std::int16_t>(month);
  record.day = static_cast<std::int16_t>(day);
  record.year = static_cast<std::int16_t>(year);
  record.description = description_field(text);
  const auto bytes = encode(record);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

Bytes reserved_record() {
  Bytes record(kRecordSize);
  // The values run from 0xA0 to 0xD7, so none wraps or repeats.
  for (int i = 0; i < kRecordSize; ++i) record[i] = static_cast<std::uint8_t>(0xA0 + i);
  return record;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<Bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file passes this check and gives an empty vector, not nullopt.
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace eventfile
