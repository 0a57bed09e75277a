/*
 * Writes plots to files in one of two printer languages and hands finished files to a spooler
 * program. plot_open_file picks a slot in the g_plot tables and makes it current, the drawing
 * calls then go through with_driver to the selected driver, and plot_page_spool ends the page,
 * closes the file and spools it. cur_file links these steps, so it must stay unchanged between
 * opening and closing. A failed write is noticed at the close, which marks the slot incomplete and
 * so blocks appending until the slot is freed.
 */
#include "gui/plot.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "data/spectral.hpp"
#include "gui/display_draw.hpp"
#include "gui/display_params.hpp"
#include "gui/zoom.hpp"
#include "lang/channels.hpp"
#include "lang/datadir.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

extern char** environ;

PlotState g_plot;

namespace {

// Stands in for the name *PLOTTER wherever that is looked up, so it occupies a table slot like any
// other file.
constexpr const char* kScratchPlot = "Orvu_Temp.Plot";

// Lines go straight to the channel's buffered stream.
class ChannelOut : public PlotOut {
public:
    // Borrows the stream: the channel keeps ownership and closes it.
    explicit ChannelOut(FILE* fp) : fp_(fp) {}
    void line(std::string_view text) override
    {
        // Write errors are not tested here. The stream remembers them, and plot_close_unit finds
        // them with ferror.
        std::fwrite(text.data(), 1, text.size(), fp_);
        std::fputc('\n', fp_);
    }
private:
    FILE* fp_;
};

// Marks for a write with no file of the table in use.
PlotMarks g_loose_marks;

// Slots count from 1, with 0 for none. The result is a reference, so what a driver notes in the
// marks is still there at its next operation on the same file.
PlotMarks& current_marks()
{
    int slot = g_plot.cur_file;
    return slot >= 1 && slot <= PLOT_FILE_MAX ? g_plot.marks[slot - 1] : g_loose_marks;
}

// Runs one driver operation on the file open on unit.
template <class Op>
void with_driver(int unit, Op op)
{
    // Without a driver, a valid unit or an open stream the operation is dropped silently, so the
    // drawing functions can be called without checks.
    const PlotDriver* d = plot_driver_for(g_plot.plotter);
    if (!d || unit < 0 || unit >= CH_COUNT || !channel(unit).fp) return;
    ChannelOut out(channel(unit).fp);
    // The frame is taken from g_plot at each operation, so a changed rotation or offset acts from
    // the next one.
    PlotTarget t{out, current_marks(), PlotFrame{g_plot.rotate, g_plot.plotoffset_x, g_plot.plotoffset_y}};
    op(*d, t);
}

// Names are compared as stored: without trailing blanks, at most 256 characters.
std::string table_name(const std::string& name) { return trim_right(name.substr(0, 256)); }

// Spawns path (or, with search, the name looked up on PATH); -1 when it
// cannot be started, else its exit status.
int spawn_wait(const std::string& path, bool search, char* const argv[])
{
    pid_t pid = 0;
    int r = search ? posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv, environ)
                   : posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (r != 0) {
        // posix_spawn returns its error instead of setting errno. It is copied there because
        // plot_run_spooler tests for ENOENT.
        errno = r;
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR tries again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by a signal gives 128 plus the signal number, as in a shell: signal 9 becomes
    // 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

// The entries are matched to PlotDriver's fields by position, so both tables must follow that
// order. The tables are static and the pointer stays valid. Any other plotter number gives null.
const PlotDriver* plot_driver_for(int plotter)
{
    static const PlotDriver postscript = {ps_begin, ps_home, ps_move, ps_draw, ps_text,
                                          ps_set_text_angle, ps_pen_style, ps_colour, ps_end_page,
                                          ps_text_size,      ps_text_run};
    static const PlotDriver hpgl = {hpgl_begin, hpgl_home, hpgl_move, hpgl_draw, hpgl_text,
                                    hpgl_direction, hpgl_pen, hpgl_colour, hpgl_end_page,
                                    hpgl_text_size, hpgl_text_run};
    if (plotter == 1) return &postscript;
    if (plotter == 2) return &hpgl;
    return nullptr;
}

std::string plot_driver_name() { return g_plot.plotter == 2 ? "HP-GL" : "postscript"; }

// plot_open_file calls this for a newly made file only, never when appending, so the opening part
// is written once.
void plot_begin_file(int unit)
{
    with_driver(unit, [](const PlotDriver& d, PlotTarget& t) { d.begin(t); });
}

void plot_pen_home(int unit)
{
    with_driver(unit, [](const PlotDriver& d, PlotTarget& t) { d.home(t); });
}

void plot_move(int unit, float x, float y)
{
    with_driver(unit, [x, y](const PlotDriver& d, PlotTarget& t) { d.move(t, x, y); });
}

void plot_draw(int unit, float x, float y)
{
    with_driver(unit, [x, y](const PlotDriver& d, PlotTarget& t) { d.draw(t, x, y); });
}

void plot_text(int unit, std::string_view text, float x, float y)
{
    with_driver(unit, [text, x, y](const PlotDriver& d, PlotTarget& t) { d.text(t, text, x, y); });
}

void plot_text_angle(int unit, int degrees)
{
    with_driver(unit, [degrees](const PlotDriver& d, PlotTarget& t) { d.text_angle(t, degrees); });
}

// Projects the four corners of the text box on the axis and keeps the extremes. The start of the
// text is itself a corner, so lo is never above 0 and hi never below. Example: run 4 and across 1
// at 90 degrees to the axis reach from -1 to 0, and along the axis from 0 to 4.
void plot_text_reach(std::string_view text, int degrees, int axis_degrees, float& lo, float& hi)
{
    lo = hi = 0.0f;
    const PlotDriver* d = plot_driver_for(g_plot.plotter);
    if (!d) return;
    const PlotTextSize size = d->text_size(text);
    const PlotFrame frame{g_plot.rotate, g_plot.plotoffset_x, g_plot.plotoffset_y};
    // The text's box, from its start along the way it runs and to its
    // left, seen along the axis.
    const double a = (double)(d->text_run(frame, degrees) - axis_degrees) * (M_PI / 180.0);
    // Rounding to nine decimals makes the cosine of 90 degrees exactly 0, where the library leaves
    // a tiny remainder.
    const double c = std::round(std::cos(a) * 1e9) / 1e9, s = std::round(std::sin(a) * 1e9) / 1e9;
    for (float u : {0.0f, size.run})
        for (float v : {0.0f, size.across}) {
            const float p = (float)(u * c - v * s);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
}

void plot_pen_style(int unit, int n)
{
    with_driver(unit, [n](const PlotDriver& d, PlotTarget& t) { d.pen_style(t, n); });
}

void plot_colour(int unit, int n)
{
    with_driver(unit, [n](const PlotDriver& d, PlotTarget& t) { d.colour(t, n); });
}

void plot_end_page(int unit)
{
    with_driver(unit, [](const PlotDriver& d, PlotTarget& t) { d.end_page(t); });
}

// A name already in the table is continued, and any other name takes the first free slot and must
// not exist on disk yet. The result comes back in status, and on success the stream is open on
// unit.
void plot_open_file(int unit, const std::string& name, int& status)
{
    std::string file = table_name(name == "*PLOTTER" ? kScratchPlot : name);
    for (int slot = 1; slot <= PLOT_FILE_MAX; ++slot) {
        if (g_plot.files[slot - 1] != file) continue;
        g_plot.cur_file = slot;
        // The file of an incomplete slot was due for removal after a failed write, so appending is
        // refused until the slot is dropped.
        if (g_plot.incomplete[slot - 1]) {
            msg_print(plot_incomplete_text(file));
            status = ST_ERROR;
            return;
        }
        msg_print("appending to file " + g_plot.files[slot - 1]);
        // "r+" fails when the file has gone: it is never made anew here.
        bool ok = channel_open(unit, file, "r+") && std::fseek(channel(unit).fp, 0, SEEK_END) == 0;
        if (!ok) channel_close(unit);
        status = ok ? ST_OK : ST_ERROR;
        return;
    }
    for (int slot = 1; slot <= PLOT_FILE_MAX; ++slot) {
        if (!g_plot.files[slot - 1].empty()) continue;
        // Set before plot_begin_file runs, because the driver reaches the marks of this slot
        // through cur_file.
        g_plot.cur_file = slot;
        // "x": an existing file is never overwritten.
        if (file.empty() || !channel_open(unit, file, "wx")) {
            status = ST_ERROR;
            return;
        }
        g_plot.files[slot - 1] = file;
        g_plot.marks[slot - 1] = PlotMarks{};
        // Kept for plot_close_unit, which passes it on with the name when the file has to be
        // removed.
        g_plot.ids[slot - 1] = file_id_of(fileno(channel(unit).fp));
        g_plot.incomplete[slot - 1] = false;
        status = ST_OK;
        plot_begin_file(unit);
        return;
    }
    // Reached only when the name is new and every slot is taken.
    status = ST_ERROR;
    msg_print("Too many opened plot files at the same time");
}

int plot_close_unit(int unit)
{
    FILE* fp = channel(unit).fp;
    if (!fp) return ST_OK;
    // The flush brings out errors still hidden in the buffer, and ferror reports those of earlier
    // writes.
    bool ok = std::fflush(fp) == 0 && !std::ferror(fp);
    // fclose stands first in the expression so that it runs even when ok is already false.
    ok = std::fclose(fp) == 0 && ok;
    // The stream is closed already. Clearing the pointer first keeps channel_close from being
    // given it again.
    channel(unit).fp = nullptr;
    channel_close(unit);
    if (ok) return ST_OK;
    // A page cut short would print as if it were whole.
    const int slot = g_plot.cur_file;
    if (slot >= 1 && slot <= PLOT_FILE_MAX && !g_plot.files[slot - 1].empty()) {
        file_remove_created(g_plot.files[slot - 1], g_plot.ids[slot - 1]);
        // The name stays in its slot, so a later plot_open_file finds it there and refuses instead
        // of starting a new file halfway through a plot.
        g_plot.incomplete[slot - 1] = true;
    }
    return ST_ERROR;
}

// The pen goes home and the page ends while the file is still open, then it is closed and spooled.
// The slot is freed whatever the outcome, so the next use of the name counts as a new file.
int plot_page_spool(int unit)
{
    plot_pen_home(unit);
    plot_end_page(unit);
    int written = plot_close_unit(unit);
    int slot = g_plot.cur_file;
    // The name is copied before the slot is cleared, since the spooler needs it afterwards.
    std::string file = slot >= 1 && slot <= PLOT_FILE_MAX ? g_plot.files[slot - 1] : std::string();
    if (slot >= 1 && slot <= PLOT_FILE_MAX) {
        g_plot.files[slot - 1].clear();
        g_plot.incomplete[slot - 1] = false;
    }
    g_plot.cur_file = 0;
    if (written != ST_OK) {
        msg_error("error in writing");
        return ST_ERROR;
    }
    if (file.empty()) return ST_OK;
    int r = plot_run_spooler(file, g_plot.plotter == 2 ? "HPGL" : "postscript");
    if (r == 0) return ST_OK;
    msg_error(r < 0 ? " cannot run the plot spooler orvuplot" : " the plot spooler orvuplot failed");
    return ST_ERROR;
}

// Changes only the table, not the file on disk. cur_file becomes 0 even when no slot matches.
void plot_forget_file(const std::string& name)
{
    std::string file = table_name(name);
    for (int slot = 0; slot < PLOT_FILE_MAX; ++slot)
        if (g_plot.files[slot] == file) {
            g_plot.files[slot].clear();
            g_plot.incomplete[slot] = false;
        }
    g_plot.cur_file = 0;
}

// Frees the slot only if its file is marked incomplete, and returns true then. After that
// plot_open_file treats the name as new.
bool plot_drop_incomplete(const std::string& name)
{
    std::string file = table_name(name == "*PLOTTER" ? kScratchPlot : name);
    for (int slot = 0; slot < PLOT_FILE_MAX; ++slot)
        if (g_plot.incomplete[slot] && g_plot.files[slot] == file) {
            g_plot.files[slot].clear();
            g_plot.incomplete[slot] = false;
            g_plot.cur_file = 0;
            return true;
        }
    return false;
}

std::string plot_incomplete_text(const std::string& name)
{
    return "plot file " + table_name(name == "*PLOTTER" ? kScratchPlot : name) +
           " is incomplete: a write to it failed";
}

Plot1dScale plot_1d_scale(float absmax, float scale, float cy, float vheight)
{
    // The divisor requires vheight to differ from 0.95. Example: absmax 100 with vheight 0.45
    // gives 100 / 0.5, so 200.
    return Plot1dScale{absmax, scale, cy, vheight, absmax / (0.95f - vheight)};
}

// A maximum measured here comes from the zoomed words only and is not written back, so
// g_spec.absmax stays 0.
Plot1dScale plot_1d_current_scale(float cy)
{
    float absmax = g_spec.absmax;
    if (absmax == 0.0f) {
        const Words1D w = zoom_1d_words();
        absmax = disp_curve_absmax(w.n, w.data, g_spec.itype_1d);
    }
    return plot_1d_scale(absmax, g_display.scale, cy, g_plot.vheight);
}

// An absmax of 0 is replaced by the measured maximum and handed back, so further calls with the
// same variable share one scale. With itype 1 every second word is drawn, beginning with the
// first: 1024 words on 16 cm make 512 points 0.03125 apart.
void plot_1d(int unit, int n, const float* data, float& absmax, float scale, int itype, float cx,
             float cy, float vheight)
{
    if (n < 1) return;
    int step = 1, count = n;
    if (itype == 1) {
        step = 2;
        count = n / 2;
    }
    float dx = cx / (float)count;
    if (absmax == 0.0f) absmax = disp_curve_absmax(n, data, itype);
    const Plot1dScale map = plot_1d_scale(absmax, scale, cy, vheight);
    auto height = [&](float v) {
        float y = map.y(v);
        if (!(y >= 0.0f)) return 0.0f;   // not-a-number lands on the bottom too
        return y > cy ? cy : y;
    };
    plot_move(unit, 0.0f, height(data[0]));
    float x = 0.0f;
    // The step is added before drawing, so the last point lies one dx short of cx.
    for (int k = step; k < n; k += step) {
        x += dx;
        plot_draw(unit, x, height(data[k]));
    }
    plot_pen_home(unit);
}

// Returns the spooler's exit status, or -1 with errno set when it could not be run or waited for.
int plot_run_spooler(const std::string& file, const char* word)
{
    term_flush();
    // Flushes all open output streams, so the spooler's own output comes after ours and files it
    // reads hold what was written so far.
    std::fflush(nullptr);
    std::string name = "orvuplot";
    char* argv[] = {name.data(), const_cast<char*>(file.c_str()), const_cast<char*>(word), nullptr};
    int r = spawn_wait(name, true, argv);
    // Only a program that was not found leads to the second try. A spooler that ran and failed is
    // not started twice.
    if (r >= 0 || errno != ENOENT) return r;
    // Not on PATH: the copy in the data directory.
    return spawn_wait(datadir_path("orvuplot"), false, argv);
}
