// Where an import's bytes come from, a piece at a time, so that no input is ever held whole.
// A source hands out what it has, up to the size asked; 0 means the input has ended, and a
// source is not read again after that. A failure to read is thrown as ReadFailure with the
// system's reason, which the import reports against the input's name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace interchange {

// How much an import asks its source for at a time.
inline constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

struct ReadFailure {
  std::string what;  // "Input/output error"
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // At most buffer.size() bytes into `buffer`; 0 only at the end.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

// Bytes already in memory, handed out at most `piece` at a time (a test or the fuzzer picks
// small pieces to split lines, folds and characters anywhere).
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t piece = kChunkBytes)
      : bytes_(bytes), piece_(piece == 0 ? 1 : piece) {}
  std::size_t read(std::span<char> buffer) override;

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

}  // namespace interchange
