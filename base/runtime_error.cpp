/*
 * Turns an error number and a code place into a thrown RuntimeError, and a number back into its
 * message. Both raise functions reduce the place to a Location before they throw, so the exception
 * carries two 16-bit numbers and no source path. The message is not stored either: what() looks it
 * up by number when asked.
 */
#include "base/runtime_error.h"

#include <array>
#include <cstdio>
#include <utility>

namespace base {

namespace {

// Texts must be string literals: what() passes data() on as a C string, which needs the closing
// zero and must outlive the exception.
constexpr std::pair<int, std::string_view> kMessages[] = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string_view error_text(int number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number) return text;
  }
  return kUnprintableError;
}

Location location_of(const CodePlace& where) {
  return location_of(where.file_name(), where.line());
}

Location location_of(std::string_view file_name, std::uint_least32_t line) {
  // FNV-1a folded to 16 bits: stable for a file name on every build and host.
  std::uint32_t hash = 2166136261u;
  for (const char c : base_name(file_name)) {
    // Without the cast, a byte above 0x7F would be sign-extended where char is signed, and the
    // segment would differ between hosts.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu)),
          static_cast<std::uint16_t>(line)};
}

std::string location_text(Location where) {
  // Four digits, the colon, four digits and the closing zero make 10; the string returned leaves
  // the zero out.
  std::array<char, 10> text{};
  std::snprintf(text.data(), text.size(), "%04X:%04X", static_cast<unsigned>(where.segment),
                static_cast<unsigned>(where.offset));
  return std::string(text.data(), 9);
}

const char* RuntimeError::what() const noexcept { return error_text(number_).data(); }

void raise_error(int number, CodePlace where) { throw RuntimeError(number, location_of(where)); }

void raise_file_failure(int number, FileFailure file, CodePlace where) {
  throw RuntimeError(number, location_of(where), std::move(file));
}

}  // namespace base
