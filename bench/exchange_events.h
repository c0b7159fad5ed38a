// The events of the exchange size benchmark, made from their index alone so that the
// generator and the libical floor program make the same ones without sharing a file: varied
// months, days and years, a quarter without a year, some February 29s, a few twins and
// descriptions of every length with quotes, commas, semicolons, backslashes and every code
// page 437 byte from 0x80 up. Header-only and free of the project's libraries, so the
// benchmark script can build its tools against any branch.
#pragma once

#include <cstdint>
#include <string>

namespace exchange_events {

struct Event {
  int month = 0, day = 0, year = 0;  // year 0: none
  std::string description;           // code page 437 bytes, at most 50, no control codes
};

inline std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

inline int days_in(int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1];
}

// Names as code page 437 bytes: 0x81 is u with diaeresis, 0x87 c cedilla, 0x82 e acute.
inline constexpr const char* kNames[] = {
    "Anna Berg",   "J\x81rgen M\x81ller", "Fran\x87oise",  "Zo\x89 O'Neil",
    "Ren\x82\x65", "\xA5\x61ndu",         "Tom \"T\" Lee", "Back\\slash Bob",
    "Mar\xA1\x61", "\x8F\x73\x61",        "Lars; Sven",    "Gr\x84\x66in von A, B"};
inline constexpr const char* kWhat[] = {"'s birthday", " wedding",  ", first day", " \xAF\xAF in",
                                        "'s party",    " \\ moved", ": \"x\", y",  ""};

inline Event event(std::uint64_t i) {
  if (i % 1000 == 11) return event(i - 1);  // a twin, which every format must keep as two
  const std::uint64_t h = mix(i);
  Event e;
  e.month = static_cast<int>(1 + h % 12);
  e.day = static_cast<int>(1 + (h >> 8) % static_cast<std::uint64_t>(days_in(e.month)));
  const bool leap_day = i % 500 == 7;
  if (leap_day) e.month = 2, e.day = 29;
  const std::uint64_t pick = (h >> 20) % 100;
  if (pick < 25) {
    e.year = 0;
  } else if (i % 1009 == 3) {
    e.year = 1604;  // a real year, though yearless events start there in iCalendar
  } else if (leap_day) {
    e.year = static_cast<int>(1904 + 4 * ((h >> 28) % 31));
  } else {
    e.year = static_cast<int>(1900 + (h >> 28) % 127);
  }
  if (i % 997 == 5) return e;  // a blank description

  std::string text;
  if (i % 211 == 0) text = " ";  // one that starts with a blank
  text += kNames[(h >> 36) % (sizeof kNames / sizeof *kNames)];
  text += kWhat[(h >> 40) % (sizeof kWhat / sizeof *kWhat)];
  // A run of high bytes that walks through all 128 of them as i goes on.
  const std::uint64_t run = 1 + (h >> 44) % 4;
  text += ' ';
  for (std::uint64_t k = 0; k < run; ++k) text += static_cast<char>(0x80 + (i * 4 + k) % 128);
  text += " #" + std::to_string(i);
  const std::size_t length = 1 + (h >> 50) % 50;
  // Short ones are cut from the front part, long ones padded with a phrase to reach 50.
  while (text.size() < length) text += ", and more";
  text.resize(length);
  e.description = text;
  return e;
}

// The Unicode character of each code page 437 byte from 0x80 on.
inline constexpr char32_t kHigh[128] = {
    0xC7,   0xFC,   0xE9,   0xE2,   0xE4,   0xE0,   0xE5,   0xE7,   0xEA,   0xEB,   0xE8,   0xEF,
    0xEE,   0xEC,   0xC4,   0xC5,   0xC9,   0xE6,   0xC6,   0xF4,   0xF6,   0xF2,   0xFB,   0xF9,
    0xFF,   0xD6,   0xDC,   0xA2,   0xA3,   0xA5,   0x20A7, 0x192,  0xE1,   0xED,   0xF3,   0xFA,
    0xF1,   0xD1,   0xAA,   0xBA,   0xBF,   0x2310, 0xAC,   0xBD,   0xBC,   0xA1,   0xAB,   0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1,  0xDF,   0x393,  0x3C0,  0x3A3,  0x3C3,  0xB5,   0x3C4,  0x3A6,  0x398,  0x3A9,  0x3B4,
    0x221E, 0x3C6,  0x3B5,  0x2229, 0x2261, 0xB1,   0x2265, 0x2264, 0x2320, 0x2321, 0xF7,   0x2248,
    0xB0,   0x2219, 0xB7,   0x221A, 0x207F, 0xB2,   0x25A0, 0xA0};

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The description as text for other programs: UTF-8, the blanks that fill it dropped.
inline std::string utf8_text(const Event& e) {
  std::string out;
  for (const char c : e.description) {
    const auto code = static_cast<unsigned char>(c);
    append_utf8(out, code < 0x80 ? code : kHigh[code - 0x80]);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace exchange_events
