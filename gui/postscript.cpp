// The PostScript driver: plot centimetres mapped onto a fixed page area in
// points, paths stroked before anything else is written and at least
// every 520 segments, so that no printer's path limit is reached.
#include <cmath>
#include <cstdio>
#include <string>

#include "gui/plot_driver.hpp"
#include "lang/format.hpp"

namespace {

constexpr float kPointsPerCm = 28.346457f;
constexpr float kLeft = 17.0f;
constexpr float kTop = 820.0f;
constexpr float kWidth = 575.0f;
constexpr int kSegmentsPerPath = 520;

// A value the page can hold: not-a-number goes to 0 and the infinities to
// a large finite number, so that no word in the file is unreadable.
double finite_coord(float v)
{
    if (std::isnan(v)) return 0.0;
    return std::fmax(-1e30, std::fmin(1e30, (double)v));
}

// One page coordinate as F8.2; a value too wide for the field is written
// in full after a blank rather than as asterisks, which would stop the
// page at that word.
std::string coord(float v)
{
    double d = finite_coord(v);
    std::string s = fmt_f(d, 8, 2);
    if (s[0] != '*') return s;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.2f", d);
    return buf;
}

void put(PlotTarget& t, const ListRecord& r)
{
    for (const std::string& l : r.file_lines()) t.out.line(l);
}

void put_text(PlotTarget& t, std::string_view s) { put(t, ListRecord().text(s)); }

double font_points(float size_cm) { return std::trunc(size_cm * 28.346456f); }

// Helvetica's advance widths, in thousandths of the font size, of what
// labels are made of; anything else is given the widest.
int helvetica_width(char c)
{
    if (c >= '0' && c <= '9') return 556;
    switch (c) {
    case ' ':
    case '.':
        return 278;
    case '-':
        return 333;
    case '+':
        return 584;
    case 'E':
        return 667;
    case 'e':
        return 556;
    default:
        return 1015;
    }
}

void stroke_pending(PlotTarget& t)
{
    if (t.marks.pen != 0) return;
    put_text(t, "s");
    t.marks.pen = 1;
}

} // namespace

std::string ps_int_text(int value) { return std::to_string(value); }

std::string ps_escape(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')') s += '\\';
        s += c;
    }
    return s;
}

void ps_transform(const PlotFrame& f, float x, float y, float& px, float& py)
{
    if (f.rotate == 0) {
        px = kLeft + kPointsPerCm * (y + f.offset_y);
        py = kTop - kPointsPerCm * (x + f.offset_x);
    } else {
        px = kLeft + kPointsPerCm * (kWidth / kPointsPerCm - x - f.offset_x);
        py = kTop - kPointsPerCm * (y + f.offset_y);
    }
}

void ps_begin(PlotTarget& t)
{
    t.marks.pen = 1;
    t.out.line("%! ORVU V4");
    static const char* const prologue[] = {
        "initgraphics initmatrix",
        "% ******************************************",
        "% * ORVU 3D, 2D and 1D NMR PostScript File *",
        "% * Creator:  ORVU Version: 3              *",
        "% ******************************************",
        "/l /lineto load def",
        "/m /moveto load def",
        "/s /stroke load def",
        "/n /newpath load def",
    };
    for (const char* l : prologue) put_text(t, l);
    ps_font(t, PS_FONT_CM, 0);
    ps_set_text_angle(t, 0);
    ps_pen_style(t, 1);
    put_text(t, "0 setgray");
    put_text(t, "n");
}

void ps_home(PlotTarget& t) { ps_move(t, 0.0f, 0.0f); }

void ps_move(PlotTarget& t, float x, float y)
{
    float px, py;
    ps_transform(t.frame, x, y, px, py);
    stroke_pending(t);
    t.out.line(" n" + coord(px) + coord(py) + " m");
    t.marks.ps_segments = 0;
}

void ps_draw(PlotTarget& t, float x, float y)
{
    float px, py;
    ps_transform(t.frame, x, y, px, py);
    t.marks.pen = 0;
    t.marks.ps_segments += 1;
    std::string xy = coord(px) + coord(py);
    if (t.marks.ps_segments < kSegmentsPerPath) {
        t.out.line(" " + xy + " l");
        return;
    }
    t.out.line(" " + xy + " l s n " + xy + " m");
    t.marks.ps_segments = 0;
}

void ps_text(PlotTarget& t, std::string_view text, float x, float y)
{
    int a = t.marks.text_angle - (t.frame.rotate == 0 ? 90 : 180);
    float px, py;
    ps_transform(t.frame, x, y, px, py);
    stroke_pending(t);
    put(t, ListRecord().r(finite_coord(px)).text(" ").r(finite_coord(py)).text(" m"));
    if (a != 0) put_text(t, "gsave " + ps_int_text(a) + " rotate");
    // Escaped, so that a title can neither end the string early nor run
    // as PostScript; the printed text is the same.
    put_text(t, "(" + ps_escape(trim_right(text)) + ") show");
    if (a != 0) put_text(t, " grestore ");
}

void ps_font(PlotTarget& t, float size_cm, int italic)
{
    // A font change ends the path in progress rather than dropping it.
    stroke_pending(t);
    std::string name = italic != 0 ? "/Helvetica-Oblique" : "/Helvetica";
    name.resize(18, ' ');
    double points = font_points(size_cm);
    put_text(t, name + " findfont");
    put_text(t, ps_int_text((int)std::fmax(-1e9, std::fmin(1e9, points))) + " scalefont");
    put_text(t, "setfont");
    t.marks.pen = 1;
}

PlotTextSize ps_text_size(std::string_view text)
{
    const double em = font_points(PS_FONT_CM) / kPointsPerCm;
    double run = helvetica_width(' ');
    for (char c : trim_right(text)) run += helvetica_width(c);
    // Digits stand about 0.7 of the size high: the rest is room beside them.
    return {(float)(run / 1000.0 * em), (float)em};
}

int ps_text_run(const PlotFrame&, int degrees) { return degrees; }

void ps_set_text_angle(PlotTarget& t, int degrees) { t.marks.text_angle = degrees; }

void ps_pen_style(PlotTarget& t, int n)
{
    stroke_pending(t);
    if (n < 1 || n > 8) return;
    static const char* const dashes[] = {"[] 0 setdash", "[4 2] 0 setdash", "[2 4] 0 setdash",
                                         "[8 2 2 2] 4 setdash"};
    put_text(t, n <= 4 ? ".25 setlinewidth" : "1 setlinewidth");
    put_text(t, dashes[(n - 1) % 4]);
}

void ps_colour(PlotTarget& t, int n)
{
    stroke_pending(t);
    if (n < 1 || n > 8) return;
    static const char* const colours[] = {
        "0.0 0.0 0.0 setrgbcolor", "1.0 0.0 0.0 setrgbcolor", "1.0 1.0 0.0 setrgbcolor",
        "0.0 1.0 0.0 setrgbcolor", "0.0 1.0 1.0 setrgbcolor", "0.0 0.0 1.0 setrgbcolor",
        "1.0 0.0 1.0 setrgbcolor", "1.0 1.0 1.0 setrgbcolor",
    };
    put_text(t, colours[n - 1]);
}

void ps_end_page(PlotTarget& t)
{
    stroke_pending(t);
    put_text(t, "gsave showpage grestore");
}
