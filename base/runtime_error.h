// Run-time errors: the numbered failures of the program and their messages.
// A failure is thrown where it happens as a RuntimeError carrying its number and a
// stable location, and is caught only at the program entry (console/ending.h), which
// reports it and ends. Bad typed input is never an error.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace base {

// The run-time error numbers the program raises.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

inline constexpr std::string_view kModuleName = "KALENDRO";
inline constexpr std::string_view kUnprintableError = "Unprintable error";
inline constexpr std::string_view kReportIn = " in ";
inline constexpr std::string_view kReportModule = "module ";
inline constexpr std::string_view kReportAtAddress = " at address ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view kBreakText = "*Break*";
inline constexpr std::string_view kRedoFromStart = "Redo from start";

// The message of a run-time error number; "Unprintable error" for a number without one.
std::string_view error_text(int number);

// A place in the program's code: the caller's file and line when taken as a default argument.
// Built on the compiler's builtins: clang 14 with libstdc++ 12 has no std::source_location.
class CodePlace {
 public:
  static constexpr CodePlace current(const char* file = __builtin_FILE(),
                                     std::uint_least32_t line = __builtin_LINE()) {
    return CodePlace(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr std::uint_least32_t line() const { return line_; }

 private:
  constexpr CodePlace(const char* file, std::uint_least32_t line) : file_(file), line_(line) {}
  const char* file_;
  std::uint_least32_t line_;
};

// Where a failure happened, shown as "SSSS:OOOO". The segment identifies the source file
// (by its base name, so it does not change with the build directory), the offset the line.
struct Location {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const Location&, const Location&) = default;
};
Location location_of(const CodePlace& where);
Location location_of(std::string_view file_name, std::uint_least32_t line);
std::string location_text(Location where);

// What the system was asked to do with a file when it refused.
enum class FileOperation { open, create, read, write, sync, close, status, remove, rename, lock };

// A file's refusal, the one value every failure on the command paths carries, thrown behind
// a run-time error or returned: the operation, the system's errno (0 when the system gave
// none, negative for a refusal the system has no number for, eventfile/links.h), what was
// being done in words where the message says it ("writing"), and the file's name ("" for
// the folder a failure in a folder stopped at, or for the event file).
struct FileFailure {
  FileFailure() = default;
  FileFailure(FileOperation o, int e, std::string s = {}, std::string n = {})
      : operation(o), error(e), step(std::move(s)), name(std::move(n)) {}
  FileOperation operation = FileOperation::open;
  int error = 0;
  std::string step;
  std::string name;
};

class RuntimeError : public std::exception {
 public:
  RuntimeError(int number, Location where, std::optional<FileFailure> file = std::nullopt)
      : number_(number), where_(where), file_(std::move(file)) {}
  int number() const { return number_; }
  Location location() const { return where_; }
  // The file refusal behind the error, when a file's failure raised it.
  const std::optional<FileFailure>& file_failure() const { return file_; }
  const char* what() const noexcept override;

 private:
  int number_;
  Location where_;
  std::optional<FileFailure> file_;
};

// Raises run-time error `number` at the caller's place in the code.
[[noreturn]] void raise_error(int number, CodePlace where = CodePlace::current());
// Raises run-time error `number` for a file's refusal.
[[noreturn]] void raise_file_failure(int number, FileFailure file,
                                     CodePlace where = CodePlace::current());

}  // namespace base
