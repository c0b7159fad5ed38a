// Printed items on the cell screen: the fit check, the endings stay/zone/line with the
// 14-column print zones, column tabs and the number format. Works only on the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

enum class PrintEnding { stay, zone, line };

// The printed form of a number without its trailing blank: " 5", "-.5", " 1.234568E+07".
std::string number_text(std::int16_t value);
std::string number_text(float value);

void print_text(Screen& screen, std::string_view text, PrintEnding ending);
void print_integer(Screen& screen, std::int16_t value, PrintEnding ending);
void print_single(Screen& screen, float value, PrintEnding ending);
void tab_to(Screen& screen, int column);

}  // namespace console
