#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text forms of numbers shared by the parameter bag and the string utilities.

// "%d".
std::string numberToText(int32_t value);
// "%f" (six decimals), complete however long: huge magnitudes are never cut short, so the
// text always reads back as the value it came from.
std::string numberToText(double value);

// The leading decimal integer of the text: white space skipped, optional sign, digits up to
// the first other character; 0 when there are none. Values beyond 32 bits saturate.
int32_t leadingInt(std::string_view text);
// The longest leading part that forms a decimal floating-point number (white space skipped,
// optional sign, digits with an optional point, optional exponent); 0 when there is none.
double leadingDouble(std::string_view text);
// A double narrowed to float; magnitudes beyond the float range become infinities.
float narrowToFloat(double value);
