// The PC text-mode palette as the VGA shows it, written out for the oracles that check what a
// terminal or an image shows, independently of the renderer's own tables.
#pragma once

#include <array>

namespace test_support {

struct Rgb {
  int red;
  int green;
  int blue;
};

inline constexpr std::array<Rgb, 16> kVgaPalette = {{{0x00, 0x00, 0x00},
                                                     {0x00, 0x00, 0xAA},
                                                     {0x00, 0xAA, 0x00},
                                                     {0x00, 0xAA, 0xAA},
                                                     {0xAA, 0x00, 0x00},
                                                     {0xAA, 0x00, 0xAA},
                                                     {0xAA, 0x55, 0x00},
                                                     {0xAA, 0xAA, 0xAA},
                                                     {0x55, 0x55, 0x55},
                                                     {0x55, 0x55, 0xFF},
                                                     {0x55, 0xFF, 0x55},
                                                     {0x55, 0xFF, 0xFF},
                                                     {0xFF, 0x55, 0x55},
                                                     {0xFF, 0x55, 0xFF},
                                                     {0xFF, 0xFF, 0x55},
                                                     {0xFF, 0xFF, 0xFF}}};

// The palette entry nearest to a colour, as an emulator's RGB is read back to a PC colour.
inline int nearest_pc_colour(int red, int green, int blue) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = kVgaPalette[i];
    const long dr = red - c.red, dg = green - c.green, db = blue - c.blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace test_support
