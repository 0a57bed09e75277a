/*
 * Builds the 65-entry colour table and the cursor colours as 16-bit components, without calling X.
 * color_read_file tries the two files in order through slurp and color_parse_text, and falls back
 * on color_default_table. The parser walks the text with a Scanner and turns each hue, saturation
 * and value into components through color_hsv_to_rgb. These paths set the background and
 * foreground entries last, over whatever the ramp or the file put there.
 */
#include "gui/colour_table.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Truncates to 8 bits, then moves them to the high byte: 0.5 gives 127 * 256 = 32512 and 1.0 gives
// 65280. The full 65535 is therefore only reached where it is written out directly.
uint16_t component(float c) { return (uint16_t)((int)(c * 255.0f) * 256); }

// Beyond this a float hue no longer resolves a degree.
constexpr float kHueLimit = 1.0e7f;

// The formatted scan of the file: white space, then a number; a word that
// is no number stops the scan where it stands, as a scanf would.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    // Leaves pos just after the star, or at the end of the text when there is none.
    bool next_star()
    {
        while (pos < text.size())
            if (text[pos++] == '*') return true;
        return false;
    }
    void skip_space()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                                     text[pos] == '\r' || text[pos] == '\f' || text[pos] == '\v'))
            ++pos;
    }
    // The longest prefix that parses as a number; false leaves pos.
    bool real(float& out)
    {
        skip_space();
        // strtof needs a terminated string, which a string_view does not promise, so at most 64
        // characters are copied out and closed with a zero.
        size_t n = std::min<size_t>(text.size() - pos, 64);
        char buf[65];
        text.copy(buf, n, pos);
        buf[n] = 0;
        char* end = nullptr;
        float v = std::strtof(buf, &end);
        if (end == buf) return false;
        pos += (size_t)(end - buf);
        out = v;
        return true;
    }
    bool unsigned_number(unsigned long& out)
    {
        skip_space();
        size_t start = pos;
        unsigned long v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Further digits are consumed but no longer added once v reaches a million, so a long
            // run cannot overflow: 12345678 gives 1234567.
            if (v < 1000000) v = v * 10 + (unsigned long)(text[pos] - '0');
            ++pos;
        }
        out = v;
        return pos > start;
    }
};

void set_entry(ColourSet& s, int i, uint16_t r, uint16_t g, uint16_t b)
{
    s.red[i] = r;
    s.green[i] = g;
    s.blue[i] = b;
}

} // namespace

int color_hsv_to_rgb(float hue, float sat, float value, uint16_t& r, uint16_t& g, uint16_t& b)
{
    // Written as negated ranges so that a NaN, which fails every comparison, is refused too.
    if (!(value >= 0.0f && value <= 1.0f) || !(sat >= 0.0f && sat <= 1.0f)) return 0;
    if (!std::isfinite(hue) || std::fabs(hue) > kHueLimit) return 0;
    float red, green, blue;
    if (sat == 0.0f) {
        red = green = blue = value;
    } else {
        // fmod keeps the sign of the hue, so -30 stays -30 and the next line brings it to 330.
        float h = std::fmod(hue, 360.0f);
        if (h < 0.0f) h += 360.0f;
        // The whole part picks one of six 60-degree sectors and f is the position inside it. Hue
        // 90 at full saturation and value gives i = 1 and f about 0.5, so red is about half, green
        // full and blue zero: 32512, 65280, 0.
        int i = (int)(h * 0.016666668f);
        float f = h * 0.016666668f - (float)i;
        float v = value, s = sat;
        float p = v * (1.0f - s);
        float q = v * (1.0f - s * f);
        float t = v * (1.0f - s * (1.0f - f));
        switch (i) {
        case 0: red = v, green = t, blue = p; break;
        case 1: red = q, green = v, blue = p; break;
        case 2: red = p, green = v, blue = t; break;
        case 3: red = p, green = q, blue = v; break;
        case 4: red = t, green = p, blue = v; break;
        case 5: red = v, green = p, blue = q; break;
        default: red = green = blue = 0.0f; break;
        }
    }
    r = component(red);
    g = component(green);
    b = component(blue);
    return 1;
}

bool color_parse_text(std::string_view text, ColourSet& s)
{
    Scanner in{text};
    unsigned long count = 0;
    // Both refusals come before the first write to s, so rejected text leaves the set as it was.
    if (!in.next_star() || !in.next_star()) return false;
    if (!in.unsigned_number(count) || count != 64) return false;

    // An unreadable number keeps the component read before it.
    float h = 0.0f, sat = 0.0f, val = 0.0f;
    // The results of the reads are ignored on purpose: h, sat and val live outside the lambda and
    // carry over. Text that ends early therefore repeats its last colour in the remaining entries.
    auto triple = [&](uint16_t& r, uint16_t& g, uint16_t& b) {
        in.real(h);
        in.real(sat);
        in.real(val);
        return color_hsv_to_rgb(h, sat, val, r, g, b);
    };
    Rgb16* cursors[4] = {&s.arrow_bg, &s.arrow_fg, &s.cross_bg, &s.cross_fg};
    bool cross_fg_valid = false;
    for (int c = 0; c < 4; ++c) {
        Rgb16& k = *cursors[c];
        bool ok = triple(k.red, k.green, k.blue);
        // The even places are backgrounds and fall back to black, the odd ones are foregrounds and
        // fall back to white.
        if (!ok) k = (c % 2 == 0) ? Rgb16{0, 0, 0} : Rgb16{65535, 65535, 65535};
        if (c == 3) cross_fg_valid = ok;
    }
    for (int i = 0; i < COLOUR_COUNT; ++i) set_entry(s, i, 0, 0, 0);
    // An invalid last cursor colour leaves the whole table black apart from the foreground, yet
    // the text still counts as a colour file and true is returned.
    if (cross_fg_valid) {
        for (int i = 0; i < 64; ++i) {
            uint16_t r, g, b;
            if (!triple(r, g, b)) break;   // this entry and every later one stay black
            set_entry(s, i, r, g, b);
        }
    }
    // The file's own triple 31 has been read to keep the scan in place, and is replaced here.
    // Index 64 lies past the 64 triples.
    set_entry(s, COLOUR_BACKGROUND, 0, 0, 0);
    set_entry(s, COLOUR_FOREGROUND, 65535, 65535, 65535);
    return true;
}

namespace {

// The whole of a small text file; false when it cannot be opened.
bool slurp(const std::string& path, std::string& out)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    out.clear();
    char buf[4096];
    size_t n;
    // A colour file is a few kilobytes; more than this is not one.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 20)) out.append(buf, n);
    std::fclose(f);
    return true;
}

} // namespace

void color_read_file(ColourSet& set, const std::string& home_file, const std::string& system_file)
{
    std::string text;
    for (const std::string* path : {&home_file, &system_file}) {
        // A file that cannot be opened and one whose text is refused are treated alike: the next
        // path is tried.
        if (slurp(*path, text) && color_parse_text(text, set)) return;
    }
    color_default_table(set);
}

void color_default_table(ColourSet& s)
{
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        float hue;
        if (i >= 32 && i <= 63) {
            // Runs from 236.25 at index 32 down to 120 at index 63.
            hue = 240.0f - 3.75f * (float)(i - 31);
        } else if (i <= 30) {
            // Runs from 56.25 at index 0 to 0 at index 15, then wraps: index 16 gives -3.75, which
            // becomes 356.25, and index 30 ends at 303.75.
            hue = 60.0f - 3.75f * (float)(i + 1);
            if (hue < 0.0f) hue += 360.0f;
        } else {
            // Indices 31 and 64 have no hue; they are set after the loop.
            continue;
        }
        color_hsv_to_rgb(hue, 1.0f, 1.0f, s.red[i], s.green[i], s.blue[i]);
    }
    set_entry(s, COLOUR_BACKGROUND, 0, 0, 0);
    set_entry(s, COLOUR_FOREGROUND, 65535, 65535, 65535);
    s.arrow_bg = s.cross_bg = Rgb16{0, 0, 0};
    Rgb16 dark_red;
    color_hsv_to_rgb(0.0f, 1.0f, 0.8f, dark_red.red, dark_red.green, dark_red.blue);
    s.arrow_fg = s.cross_fg = dark_red;
}

void color_grey_table(ColourSet& s)
{
    // Multiplying before the integer division keeps the steps even. The level goes from 56 at
    // index 0 to 255 at index 63, that is from 14336 to 65280.
    for (int i = 0; i < 64; ++i) s.red[i] = (uint16_t)((i * 199 / 63 + 56) * 256);
    s.red[COLOUR_BACKGROUND] = 0;
    s.red[COLOUR_FOREGROUND] = 65535;
    s.arrow_bg.red = s.cross_bg.red = 0;
    s.arrow_fg.red = s.cross_fg.red = 65535;
}
