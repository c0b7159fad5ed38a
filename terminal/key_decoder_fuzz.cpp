// Arbitrary bytes in arbitrary pieces with arbitrary quiet times: the decoder must neither
// crash nor wait for the quiet after a full delay. Half
// the runs wrap the bytes in something a terminal sends that is not a key (a string, a
// mouse report, a paste marker) between two keys: then exactly those two keys come out.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using terminal::KeyDecoder;

// A reply of the kind `kind` selects, with `body` as its free part.
std::string reply(std::uint8_t kind, std::string_view body) {
  std::string free;
  for (const char c : body) {
    // What may stand inside: a string ends at BEL, ESC or 0x9C; report fields are digits.
    if (kind < 5 && c != '\x07' && c != '\x1b' && c != '\x9c') free += c;
    if (kind >= 6 && c >= '0' && c <= '9') free += c;
  }
  switch (kind % 9) {
    case 0:
      return "\x1b]" + free + "\x07";
    case 1:
      return "\x1b]" + free + "\x1b\\";
    case 2:
      return "\x1bP" + free + "\x1b\\";
    case 3:
      return "\x1b_" + free + "\x07";
    case 4:
      return "\x1b^" + free + "\x1b\\";
    case 5: {
      std::string x10 = "\x1b[M";
      for (std::size_t i = 0; i < 3; ++i) x10 += i < body.size() ? body[i] : ' ';
      return x10;
    }
    case 6:
      return "\x1b[<" + free + ";1;" + free + (body.size() % 2 ? "M" : "m");
    case 7:
      return "\x1b[" + free + ";" + free + ";" + free + "M";
    default:
      return "\x1b[20" + std::string(body.size() % 2 ? "0" : "1") + "~";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool wrapped = (data[0] & 2) != 0;
  const std::uint8_t kind = static_cast<std::uint8_t>((data[0] >> 2) % 9);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::uint8_t control = data[1];
  std::string input(rest);
  if (wrapped) input = "a" + reply(kind, rest) + "b";

  KeyDecoder decoder(utf8);
  std::vector<std::string> keys;
  // Pieces of 1 to 16 bytes; a wrapped reply arrives in one burst, no quiet between.
  const std::size_t piece = 1 + (control & 0x0F);
  const auto quiet = std::chrono::milliseconds((control >> 4) * 3);
  for (std::size_t at = 0; at < input.size(); at += piece) {
    decoder.feed(std::string_view(input).substr(at, piece));
    if (!wrapped) decoder.quiet_for(quiet);
    while (auto key = decoder.next()) keys.push_back(key->text());
  }
  decoder.quiet_for(KeyDecoder::kEscapeDelay);
  while (auto key = decoder.next()) keys.push_back(key->text());
  if (decoder.pending()) std::abort();
  if (wrapped && keys != std::vector<std::string>{"a", "b"}) std::abort();
  return 0;
}
