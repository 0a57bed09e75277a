// The 65 colours of the display windows as 16-bit X components, before
// any allocation: HSV conversion, the colour file, the built-in, grey and
// two-colour tables. Pure code; the allocation is in colour_alloc.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int COLOUR_COUNT = 65;   // indices 0..64
constexpr int COLOUR_BACKGROUND = 31;
constexpr int COLOUR_FOREGROUND = 64;

struct Rgb16 {
    uint16_t red = 0, green = 0, blue = 0;
};

// The table while it is built: components per index and the four cursor
// colours.
struct ColourSet {
    uint16_t red[COLOUR_COUNT] = {};
    uint16_t green[COLOUR_COUNT] = {};
    uint16_t blue[COLOUR_COUNT] = {};
    Rgb16 arrow_bg, arrow_fg, cross_bg, cross_fg;
};

// 1 with the components trunc(c * 255) * 256, or 0 (outputs untouched) when
// saturation or value lies outside 0..1 or the hue is not a usable number.
int color_hsv_to_rgb(float hue, float sat, float value, uint16_t& r, uint16_t& g, uint16_t& b);

// Reads a colour file's text into the set; false when the text is not a
// colour file (two stars, then 64). The set is left as the file made it
// even when false.
bool color_parse_text(std::string_view text, ColourSet& set);
// The home file, then the system file, then the built-in table.
void color_read_file(ColourSet& set, const std::string& home_file, const std::string& system_file);
void color_default_table(ColourSet& set);
void color_grey_table(ColourSet& set);
