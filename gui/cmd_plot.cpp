// The plot commands: the plot settings, text and lines in cm or at data
// positions, the 1D plot, pens and colours, and PAGE, which ends a page
// and spools it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/contour.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/plot_axes.hpp"
#include "gui/zoom.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Reads the parameters of the plot commands, and either stores them as settings in g_plot or draws
// with them on the CH_PLOT unit. A drawing command reads its values and its output name first,
// then hands a small drawing function to draw_on, which opens the output, runs the function and
// closes the unit again. Positions given in data coordinates are first turned into cm of the plot
// box, using the zoom window when one is set. PAGE goes its own way: it opens the output and
// passes the unit on for spooling.
int fail_reading() { return interp_fail("Error in reading."); }
int fail_value() { return interp_fail("error with value"); }

bool read_real(const char* prompt, float& value)
{
    // A null prompt is for a value that needs none, such as the second number of an X Y pair asked
    // for by one prompt.
    if (prompt) param_push_prompt(prompt);
    return param_get_real(value) == ST_OK;
}

bool read_int(const char* prompt, int& value)
{
    if (prompt) param_push_prompt(prompt);
    return param_get_int(value) == ST_OK;
}

bool read_text(const char* prompt, std::string& value)
{
    param_push_prompt(prompt);
    return param_get_string(value) == ST_OK;
}

// The output of a plot command: a plot file name, "*PLOTTER" for the
// scratch plot file; the screen is refused and, unless allowed, the printer.
int read_output(std::string& name, bool printer_allowed = false)
{
    // Overwrites whatever the caller had in name, so the offer is the same for each plot command.
    name = "*PLOTTER";
    if (param_get_device(name) != ST_OK) return fail_reading();
    if (name == "*SCREEN" || (!printer_allowed && name == "*PRINTER"))
        return interp_fail("Output device not supported");
    return ST_OK;
}

int open_plot(const std::string& name)
{
    int status = ST_OK;
    plot_open_file(CH_PLOT, name, status);
    return status == ST_OK ? ST_OK : interp_fail("unable to open file");
}

int close_plot() { return plot_close_unit(CH_PLOT) == ST_OK ? ST_OK : interp_fail("error in writing"); }

// Opens the output, draws, closes.
template <class Draw>
int draw_on(const std::string& name, Draw draw)
{
    // open_plot has already reported its failure, so none is added here.
    if (open_plot(name) != ST_OK) return ST_ERROR;
    // The drawing function returns no status; an error in writing shows up when the unit is
    // closed.
    draw();
    return close_plot();
}

// The fraction of the displayed window at which index i lies: the zoom
// window when zoomed, else 1..size.
float window_fraction(int i, int low, int high)
{
    // The half puts the position in the middle of the point's cell: in a window 1 to 4, index 1
    // lies at 0.5 / 4 = 0.125 and index 4 at 0.875. The added 1 keeps the divisor from being zero
    // when low equals high.
    return ((float)i - (float)low + 0.5f) / (float)(high - low + 1);
}

float clamp_cm(float v, float limit)
{
    // The negated test sends a NaN to 0 together with the negative values.
    if (!(v >= 0.0f)) return 0.0f;
    return std::min(v, limit);
}

// A data position read as an F2 coordinate and a height (1D: percent of
// the box; else an F1 coordinate), in cm of the plot box.
struct DataPoint {
    // These starting values are also what the prompts offer.
    int x = 1;
    int y_index = 1;
    float y_percent = 10.0f;
};

bool read_data_point(const char* x_prompt, DataPoint& p)
{
    param_push_prompt(x_prompt);
    // The second argument selects the axis: 2 for F2, which runs along x, and 1 for F1, which runs
    // along y.
    if (param_get_coordinate(p.x, 2) != ST_OK) return false;
    if (g_spec.dim == 1) return read_real("Enter Y position (0-100%)", p.y_percent);
    param_push_prompt("Enter Y position (in spectral coord)");
    return param_get_coordinate(p.y_index, 1) == ST_OK;
}

// Fills x and y for either dimension; p must come from read_data_point under the same g_spec.dim,
// since 1D uses y_percent and the others y_index.
void data_point_cm(const DataPoint& p, float& x, float& y)
{
    const bool zoom = g_zoom.zoom == 1;
    if (g_spec.dim == 1) {
        int low = zoom ? g_zoom.zoom_1d[0] : 1, high = zoom ? g_zoom.zoom_1d[1] : g_spec.si1_1d;
        x = window_fraction(p.x, low, high) * g_plot.cx;
        // 10 percent of a box 20 cm high gives 2 cm.
        y = p.y_percent * 0.01f * g_plot.cy;
    } else {
        // The zoom window is stored as F2 low, F1 low, F2 high, F1 high, so the F2 limits are
        // entries 0 and 2 and the F1 limits 1 and 3.
        int xl = zoom ? g_zoom.zoom_2d[0] : 1, xh = zoom ? g_zoom.zoom_2d[2] : g_spec.si2_2d;
        int yl = zoom ? g_zoom.zoom_2d[1] : 1, yh = zoom ? g_zoom.zoom_2d[3] : g_spec.si1_2d;
        x = window_fraction(p.x, xl, xh) * g_plot.cx;
        y = window_fraction(p.y_index, yl, yh) * g_plot.cy;
    }
    // A point outside the window lands on the edge of the box: with a zoom from 101 to 200, index
    // 50 gives a fraction of -0.505 and ends at 0.
    x = clamp_cm(x, g_plot.cx);
    y = clamp_cm(y, g_plot.cy);
}

int cmd_plotter()
{
    std::string word = plot_driver_name();
    if (!read_text("Enter plotter type : p(ostscript) / H(P-GL)", word)) return fail_reading();
    word = trim(word);
    // The first letter decides, and its case matters: "postscript" selects 1 and "HPGL" selects 2,
    // but "P" is refused. The blank stands in for an empty word, which is refused too; a refusal
    // keeps the current plotter.
    char c = word.empty() ? ' ' : word[0];
    if (c == 'p') g_plot.plotter = 1;
    else if (c == 'H') g_plot.plotter = 2;
    else return fail_reading();
    return ST_OK;
}

// CX and CY: a size that is no positive number resets the default.
int read_box_size(float& field)
{
    float v = field;
    // An unreadable entry takes the same path as a zero or negative one: the size becomes 20 and
    // the command fails.
    if (!read_real(nullptr, v) || !(v > 0.0f)) {
        field = 20.0f;
        return fail_value();
    }
    field = v;
    return ST_OK;
}

int cmd_cx() { return read_box_size(g_plot.cx); }
int cmd_cy() { return read_box_size(g_plot.cy); }

int cmd_vheight()
{
    float v = g_plot.vheight;
    if (!read_real(nullptr, v)) return fail_reading();
    g_plot.vheight = v;
    // In 1D a redraw is asked for even when the value has not changed.
    if (g_spec.dim == 1) g_windows.refresh = 1;
    return ST_OK;
}

int cmd_plottext()
{
    std::string text = g_file_names.name, out;
    float x = 0.0f, y = 0.0f;
    if (!read_text("Enter string", text) || !read_real("Enter X position (in cm)", x) ||
        !read_real("Enter Y position (in cm)", y))
        return fail_reading();
    // The output is asked for after the text and position are known, so a bad value ends the
    // command before any file is opened.
    if (read_output(out) != ST_OK) return ST_ERROR;
    return draw_on(out, [&] { plot_text(CH_PLOT, text, x, y); });
}

int cmd_plotline()
{
    float x1 = 0.0f, y1 = 0.0f;
    if (!read_real(" From (X Y)  (in cm)", x1) || !read_real(nullptr, y1)) return fail_reading();
    // The end point offers the start point.
    float x2 = x1, y2 = y1;
    if (!read_real(" To   (X Y)  (in cm)", x2) || !read_real(nullptr, y2)) return fail_reading();
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    return draw_on(out, [&] {
        plot_move(CH_PLOT, x1, y1);
        plot_draw(CH_PLOT, x2, y2);
    });
}

int cmd_plottexts()
{
    std::string text = g_file_names.name, out;
    DataPoint p;
    if (!read_text("Enter string", text) || !read_data_point("Enter X position (in spectral coord)", p))
        return fail_reading();
    if (read_output(out) != ST_OK) return ST_ERROR;
    float x, y;
    data_point_cm(p, x, y);
    return draw_on(out, [&] { plot_text(CH_PLOT, text, x, y); });
}

int cmd_plotlines()
{
    // Each end has its own starting values; unlike PLOTLINE, the second point does not offer the
    // first.
    DataPoint from, to;
    if (!read_data_point("From X,Y position (in spectral coord)", from) ||
        !read_data_point("To X,Y position (in spectral coord)", to))
        return fail_reading();
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    float x1, y1, x2, y2;
    data_point_cm(from, x1, y1);
    data_point_cm(to, x2, y2);
    return draw_on(out, [&] {
        plot_move(CH_PLOT, x1, y1);
        plot_draw(CH_PLOT, x2, y2);
    });
}

int cmd_title()
{
    std::string text = g_file_names.name, out;
    if (!read_text("Enter string", text)) return fail_reading();
    if (read_output(out, true) != ST_OK) return ST_ERROR;
    // The title starts at the left edge, 1 cm above the box: at y = 21 for a box 20 cm high. This
    // is the command that lets read_output accept "*PRINTER".
    return draw_on(out, [&] { plot_text(CH_PLOT, text, 0.0f, g_plot.cy + 1.0f); });
}

int cmd_rotate()
{
    int v = g_plot.rotate;
    // An unreadable value and one other than 0 or 1 both turn rotation off and fail the command.
    if (!read_int(nullptr, v) || (v != 0 && v != 1)) {
        g_plot.rotate = 0;
        return fail_value();
    }
    g_plot.rotate = v;
    return ST_OK;
}

int cmd_forget()
{
    std::string name = "*PLOTTER";
    // Reads the name directly, without the device checks of read_output, because nothing is drawn
    // here.
    if (param_get_device(name) != ST_OK) return fail_reading();
    plot_forget_file(name);
    return ST_OK;
}

int cmd_page()
{
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    // The page of a file that could not be written whole is never
    // spooled; its slot is free for a new file.
    if (plot_drop_incomplete(out)) return interp_fail(plot_incomplete_text(out));
    if (open_plot(out) != ST_OK) return ST_ERROR;
    // The unit is left to plot_page_spool, whose result becomes that of the command; close_plot is
    // not called here.
    return plot_page_spool(CH_PLOT);
}

// PEN and PCOLOR: a number 1..8 and the output.
int pen_command(void (*apply)(int, int), int n)
{
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    // Checked after the output is read, so both parameters are consumed even when the number is
    // refused, but before the file is opened.
    if (n < 1 || n > 8) return fail_value();
    return draw_on(out, [&] { apply(CH_PLOT, n); });
}

int cmd_pen()
{
    int n = 1;
    if (!read_int("Enter pen number (1-8):", n)) return fail_reading();
    return pen_command(plot_pen_style, n);
}

int cmd_pcolor()
{
    int n = 1;
    param_push_prompt("Enter color index");
    // The numbering is that of paper: 1 is black and 8 white, the reverse of the list shown for
    // the display colours.
    param_push_prompt("1:black 2:red  3:yellow 4:green ");
    if (!read_int("5:cian  6:blue 7:purple 8:white ", n)) return fail_reading();
    return pen_command(plot_colour, n);
}

int cmd_plotoffset()
{
    float x = g_plot.plotoffset_x, y = g_plot.plotoffset_y;
    if (!read_real("Enter offset along x axis:", x) || !read_real("Enter offset along y axis:", y))
        return fail_reading();
    // Stored once both values have been read, so an error in the second leaves the old pair
    // intact.
    g_plot.plotoffset_x = x;
    g_plot.plotoffset_y = y;
    return ST_OK;
}

int cmd_plotaxis_settings()
{
    std::string unit = g_plot.plotaxis_unit;
    if (param_get_unit(unit) != ST_OK) return fail_reading();
    // The unit is kept from here on, even if reading a separation fails below.
    g_plot.plotaxis_unit = unit;
    float dx = g_plot.plotaxis_x, dy = g_plot.plotaxis_y;
    if (!read_real("Enter mark separation along x axis.", dx) ||
        !read_real("Enter mark separation along y axis.", dy))
        return fail_reading();
    // A spacing that is not positive would run the labels off the axis.
    const bool refused = !(dx > 0.0f) || !(dy > 0.0f);
    // Each axis is corrected on its own: entries of -2 and 5 store 1 and 5, and the command still
    // reports the bad value.
    g_plot.plotaxis_x = dx > 0.0f ? dx : 1.0f;
    g_plot.plotaxis_y = dy > 0.0f ? dy : 1.0f;
    return refused ? fail_value() : ST_OK;
}

// PLOTAXIS draws the scale axes, GRID lines at the label positions.
int axes_command(int grid)
{
    // The offered code is 2, the X axis of the prompt list.
    int code = 2;
    param_push_prompt("Enter axis direction.");
    param_push_prompt("(F1)  Plot Y Axis.");
    param_push_prompt("(F2)  Plot X Axis.");
    param_push_prompt("(F12)  Plot Both Axes.");
    if (param_get_axis_code(code) != ST_OK) return fail_reading();
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    if (code < 1 || code > 3) return fail_value();
    return draw_on(out, [&] {
        plot_axes(CH_PLOT, g_plot.cx, g_plot.cy, 0.0f, 0.0f, code, g_plot.plotaxis_unit, g_plot.plotaxis_x,
                  g_plot.plotaxis_y, grid);
    });
}

int cmd_plotaxis() { return axes_command(0); }
int cmd_grid() { return axes_command(1); }

// The contour map of the 2D buffer (in 3D, the plane it holds).
void plot_2d_contours()
{
    if (g_spec.dim == 3) {
        // An absmax of zero is taken as not yet known, and the maximum has to be found before the
        // contours are drawn with it.
        if (g_spec.absmax == 0.0f) contour_search_absmax_3d();
        // Widened before multiplying, because the product of two large sizes can overflow an int.
        // A 256 by 256 plane is exactly 65536 and gives no message; 512 by 256 does.
        if ((int64_t)g_spec.si1_2d * g_spec.si2_2d > 65536) term_line(" Computing plot...");
    }
    const ZoomState& z = g_zoom;
    // The limits are passed F1 before F2, low pair then high pair, hence the order 1, 0, 3, 2 of
    // the zoom entries.
    contour_draw_2d(CH_PLOT, 0, g_spec.si1_2d, g_spec.si2_2d, area_2d(), g_spec.absmax, g_display.scale,
                    g_spec.itype_2d, g_plot.cx, g_plot.cy, g_display.level, g_display.sign, g_display.loga, 0, z.zoom,
                    z.zoom_2d[1], z.zoom_2d[0], z.zoom_2d[3], z.zoom_2d[2], 0);
}

int cmd_plot()
{
    std::string out;
    if (read_output(out) != ST_OK) return ST_ERROR;
    // Any dimension other than 1 is drawn as a contour map.
    if (g_spec.dim != 1) return draw_on(out, plot_2d_contours);
    const Words1D w = zoom_1d_words();
    // Capturing w by reference is sound because draw_on runs the function before it returns.
    return draw_on(out, [&] {
        plot_1d(CH_PLOT, w.n, w.data, g_spec.absmax, g_display.scale, g_spec.itype_1d, g_plot.cx, g_plot.cy,
                g_plot.vheight);
    });
}

// "PLOTAXIS?" with the question mark sets the unit and mark separations; PLOTAXIS and GRID draw
// with them.
const CommandRow kRows[] = {
    {"PLOTTER", cmd_plotter},     {"CX", cmd_cx},
    {"CY", cmd_cy},               {"VHEIGHT", cmd_vheight},
    {"PLOTTEXT", cmd_plottext},   {"PLOTLINE", cmd_plotline},
    {"PLOTTEXTS", cmd_plottexts}, {"PLOTLINES", cmd_plotlines},
    {"TITLE", cmd_title},         {"ROTATE", cmd_rotate},
    {"FORGET", cmd_forget},       {"PAGE", cmd_page},
    {"PEN", cmd_pen},             {"PCOLOR", cmd_pcolor},
    {"PLOTOFFSET", cmd_plotoffset}, {"PLOTAXIS?", cmd_plotaxis_settings},
    {"PLOTAXIS", cmd_plotaxis},   {"GRID", cmd_grid},
    {"PLOT", cmd_plot},
};

} // namespace

std::span<const CommandRow> plot_commands() { return kRows; }
