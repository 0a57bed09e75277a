// Plotting: the plot settings, the table of open plot files, and the
// driver-neutral drawing operations that every plotting command calls.
// Plot files need no display; everything here runs headless.
//
// A plot command opens its file on the plot channel (a new file gets the
// driver's prologue, a file of the table is appended to), draws, and
// closes it again; PAGE ends the page and hands the file to the spooler
// script orvuplot.
#pragma once
#include <cmath>
#include <string>
#include <string_view>

#include "files/new_file.hpp"
#include "gui/plot_driver.hpp"

constexpr int PLOT_FILE_MAX = 10;

struct PlotState {
    int plotter = 1;              // 1 PostScript, 2 HP-GL (PLOTTER)
    int rotate = 0;               // ROTATE: 0 or 1
    float plotoffset_x = 1.0f;    // PLOTOFFSET, cm added to every x ($PLOTOFFSET[1])
    float plotoffset_y = 1.0f;    // ... and to every y ($PLOTOFFSET[2])
    float cx = 20.0f;             // CX: plot box width, cm
    float cy = 20.0f;             // CY: plot box height, cm
    float plotaxis_x = 100.0f;    // PLOTAXIS?: distance between x axis marks ($PLOTAXIS[2])
    float plotaxis_y = 100.0f;    // ... between y axis marks ($PLOTAXIS[3])
    float vheight = 0.3f;         // VHEIGHT: zero line of 1D curves, fraction of the box
    int cur_file = 0;             // slot 1..10 of the file in use, 0 none
    std::string files[PLOT_FILE_MAX];        // names of the open plot files; empty = free
    PlotMarks marks[PLOT_FILE_MAX];          // each open file's own pen and path marks
    FileId ids[PLOT_FILE_MAX];               // the file each slot created
    bool incomplete[PLOT_FILE_MAX] = {};     // a write to it failed: it is gone, never spooled
    std::string plotaxis_unit = "HZ";        // unit of the axis marks ($PLOTAXIS[1])
};
extern PlotState g_plot;

// "postscript" or "HP-GL" (CONFIG, $CONFIG_PLOT).
std::string plot_driver_name();

// The drawing operations, in cm of the plot box, on the file open on unit.
// They do nothing for another plotter type or when no file is open.
void plot_begin_file(int unit);
void plot_pen_home(int unit);
void plot_move(int unit, float x, float y);
void plot_draw(int unit, float x, float y);
void plot_text(int unit, std::string_view text, float x, float y);
void plot_text_angle(int unit, int degrees);
void plot_pen_style(int unit, int n);
void plot_colour(int unit, int n);
void plot_end_page(int unit);
// How far a text written at text angle degrees reaches along the plot's
// direction axis_degrees (0 along x, 90 along y) from its start point, on
// the current plotter: from lo to hi cm, the room the driver leaves
// around a text included. 0 and 0 for no plotter.
void plot_text_reach(std::string_view text, int degrees, int axis_degrees, float& lo, float& hi);

// Opens name ("*PLOTTER" is Orvu_Temp.Plot) on unit: appends to a file of
// the table, or creates a new one (never over an existing file) and
// writes the prologue. status 0 or 1; 1 also for a file of the table that
// is incomplete (said so).
void plot_open_file(int unit, const std::string& name, int& status);
// Closes the unit; 1 when what was written did not reach the file. Such a
// file is removed and its slot marked incomplete: nothing more is added to
// it, and its page is never handed to the spooler.
int plot_close_unit(int unit);
// Ends the page, closes the unit, frees the slot and starts the spooler.
// 1 when the file could not be written or the spooler failed (reported).
int plot_page_spool(int unit);
// Frees every slot of exactly that name: its next plot starts a new file.
void plot_forget_file(const std::string& name);
// When name is a plot file of the table marked incomplete: frees its slot
// and returns true.
bool plot_drop_incomplete(const std::string& name);
// The message for a plot file that could not be written whole.
std::string plot_incomplete_text(const std::string& name);
// The 1D curve: every point from x = 0 to cx, the zero line at vheight of
// cy, absmax/scale at 0.95 of it. absmax 0 is computed and written back.
void plot_1d(int unit, int n, const float* data, float& absmax, float scale, int itype, float cx,
             float cy, float vheight);

// The heights of the 1D plot: the zero line at vheight of cy and
// absmax/scale at 0.95 of it. PLOT and the 1D intensity axis both place
// values with it, so that a label sits exactly where the curve puts its
// value.
struct Plot1dScale {
    float absmax, scale, cy, vheight;
    float d;   // absmax / (0.95 - vheight)
    // d where the float overflows: an absmax near the largest float.
    double d_wide() const { return (double)absmax / (0.95 - (double)vheight); }
    // cm above the bottom of the box; not held inside it.
    float y(float v) const
    {
        if (!std::isinf(d)) return (scale * v / d + vheight) * cy;
        return (float)(((double)scale * v / d_wide() + vheight) * cy);
    }
};
Plot1dScale plot_1d_scale(float absmax, float scale, float cy, float vheight);
// The heights PLOT gives the current 1D data in a box cy high: $ABSMAX
// (found over zoom_1d_words when 0, and not written back), SCALE, VHEIGHT.
Plot1dScale plot_1d_current_scale(float cy);

// Runs "orvuplot FILE WORD" with the file name as one argument, never
// through a shell. The script is looked up on PATH, then in the data
// directory. Returns its exit status, or -1 when it cannot be started.
int plot_run_spooler(const std::string& file, const char* word);
