// Arbitrary bytes in arbitrary pieces with arbitrary quiet times: the decoder must neither
// crash nor hold bytes after a full delay, and every key text it gives is well formed.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  terminal::KeyDecoder decoder(size % 2 == 0);
  std::size_t at = 0;
  while (at < size) {
    // Each piece: a control byte (length and quiet time), then that many input bytes.
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x0F, size - at);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length));
    at += length;
    decoder.quiet_for(std::chrono::milliseconds((control >> 4) * 3));
    while (auto key = decoder.next()) {
      const bool well_formed = key->size() == 1 || (key->size() == 2 && (*key)[0] == '\0');
      if (!well_formed) std::abort();
    }
  }
  decoder.quiet_for(terminal::KeyDecoder::kEscapeDelay);
  while (decoder.next()) {
  }
  if (decoder.pending()) std::abort();
  return 0;
}
