// The HP-GL driver: absolute plotter units of 1/400 cm, the pen lifted
// and lowered only when moves and draws need it.
#include <cmath>
#include <string>

#include "gui/plot_driver.hpp"
#include "lang/format.hpp"

namespace {

// The largest coordinate plotters accept; it also keeps the conversion to
// int defined for any float.
constexpr double kUnitLimit = 1073741823.0;

int to_units(float cm_with_offset)
{
    float v = 400.0f * cm_with_offset;
    if (std::isnan(v)) return 0;
    return (int)std::trunc(std::fmax(-kUnitLimit, std::fmin(kUnitLimit, (double)v)));
}

void put(PlotTarget& t, const ListRecord& r)
{
    for (const std::string& l : r.file_lines()) t.out.line(l);
}

void put_text(PlotTarget& t, std::string_view s) { put(t, ListRecord().text(s)); }

std::string point(const PlotFrame& f, float x, float y)
{
    std::string px, py;
    hpgl_transform(f, x, y, px, py);
    return "PA" + px + "," + py;
}

} // namespace

std::string hpgl_int_text(int value) { return std::to_string(value); }

void hpgl_transform(const PlotFrame& f, float x, float y, std::string& px, std::string& py)
{
    if (f.rotate == 0) {
        px = hpgl_int_text(to_units(x + f.offset_x));
        py = hpgl_int_text(to_units(y + f.offset_y));
    } else {
        px = hpgl_int_text(to_units(y + f.offset_y));
        py = hpgl_int_text(-to_units(x + f.offset_x));
    }
}

void hpgl_begin(PlotTarget& t)
{
    put_text(t, "PU;PA0,0;IN;DF;");
    t.marks.pen = 0;
    hpgl_font(t, HPGL_CHAR_CM, 0.0f);
    hpgl_direction(t, 0);
}

void hpgl_home(PlotTarget& t)
{
    if (t.marks.pen != 0) {
        put_text(t, "PU;PA0,0");
        t.marks.pen = 0;
        return;
    }
    put_text(t, "PA0,0");
}

void hpgl_move(PlotTarget& t, float x, float y)
{
    std::string p = point(t.frame, x, y);
    if (t.marks.pen != 0) {
        put_text(t, "PU;" + p);
        t.marks.pen = 0;
        return;
    }
    put_text(t, p);
}

void hpgl_draw(PlotTarget& t, float x, float y)
{
    std::string p = point(t.frame, x, y);
    if (t.marks.pen != 0) {
        put_text(t, p);
        return;
    }
    put_text(t, "PD;" + p);
    t.marks.pen = 1;
}

void hpgl_text(PlotTarget& t, std::string_view text, float x, float y)
{
    hpgl_move(t, x, y);
    // The end-of-text byte inside the text would end the label early and
    // run the rest as instructions: it is left out.
    std::string label;
    for (char c : trim_right(text))
        if (c != '\3') label += c;
    put_text(t, "LO1;LB" + label + '\3');
}

void hpgl_font(PlotTarget& t, float size_cm, float slant_degrees)
{
    put(t, ListRecord().text("CS0;SI").r(size_cm).r(1.4f * size_cm).text(";"));
    put(t, ListRecord().text("SL").r(std::tan(slant_degrees * 0.017452778f)).text(";"));
}

PlotTextSize hpgl_text_size(std::string_view text)
{
    // A character cell is 1.5 character widths: the character and the
    // room after it. With another half cell two texts stand a character's
    // width apart, and as far beside each other.
    const float w = HPGL_CHAR_CM;
    return {w * (1.5f * (float)trim_right(text).size() + 0.5f), 1.4f * w + w};
}

int hpgl_text_run(const PlotFrame& f, int degrees) { return f.rotate == 0 ? degrees : degrees + 90; }

void hpgl_direction(PlotTarget& t, int degrees)
{
    t.marks.text_angle = degrees;
    int run = 1, rise = 0;
    if (degrees != 0) {
        // In double: 90 degrees then gives a run of 0 and a rise of 99.
        double a = degrees * 0.01745328;
        run = (int)std::trunc(100.0 * std::cos(a));
        rise = (int)std::trunc(100.0 * std::sin(a));
    }
    put(t, ListRecord().text("DI").i(run).i(rise).text(";"));
}

void hpgl_pen(PlotTarget& t, int n) { put(t, ListRecord().text("SP0;SP").i(n).text(";")); }

void hpgl_colour(PlotTarget& t, int n) { hpgl_pen(t, n); }

void hpgl_end_page(PlotTarget& t) { put_text(t, "PG1;"); }
