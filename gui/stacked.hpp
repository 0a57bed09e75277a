// The stacked plot: the rows of a 2D matrix drawn as 1D curves one above
// the other, each shifted and skewed, with the parts hidden behind the
// rows already drawn removed by a floating horizon.
//
// The tracing is pure code over a horizon buffer and a sink, so the tests
// record what it draws; plot_stacked puts it on the screen or a plot file.
#pragma once
#include <cstdint>

struct StackedSettings {
    float scale = 1.0f;
    int stskip = 1;        // draw every n-th row
    float stshift = 0.5f;  // columns each row moves sideways from the previous one
    float stskew = 0.0f;   // cm of height per cm of width taken off across a row
    float cx = 20.0f;      // width of one row, cm
    float cy = 20.0f;      // height the largest value reaches, cm
    float stdy = 0.1f;     // vertical step between rows, cm
};

// What the settings make of a matrix.
struct StackedPlan {
    int cs = 1;            // column step: 2 on a complex F2
    int rs = 1;            // row step: stskip (at most the rows), doubled on a complex F1
    int lines = 0;         // rows drawn
    int points = 0;        // points per row
    float dx = 0.0f;       // cm per point
    float f = 0.0f;        // cm per unit of value
};

enum class StackedCheck { ok, invalid, too_wide, flat };

// The plan, or why nothing can be drawn. horizon_size is the room of the
// horizon buffer in entries.
StackedCheck stacked_plan(const float* data, int32_t si1, int32_t si2, int32_t itype, const StackedSettings& s,
                          int64_t horizon_size, StackedPlan& plan);
// The horizon entries one plan needs.
int64_t stacked_horizon_entries(const StackedPlan& plan, const StackedSettings& s);

// Where the visible pieces go, in cm. A piece is a start (the pen goes
// there without drawing) or a segment from where the pen is.
class StackedSink {
public:
    virtual ~StackedSink() = default;
    virtual void start(float x, float y) = 0;
    virtual void segment(float x1, float y1, float x2, float y2) = 0;
    // After line k (1-based); false stops the plot.
    virtual bool line_done(int k) = 0;
};

// Draws the rows of the plan from the front (row 1) to the back. horizon
// must hold stacked_horizon_entries(plan, s) entries; it is overwritten.
void stacked_trace(const float* data, int32_t si2, const StackedPlan& plan, const StackedSettings& s,
                   float* horizon, StackedSink& sink);

// The crossing of segment A, (x1, ya1)-(x2, ya2), with segment B,
// (x1, yb1)-(x2, yb2). Parallel segments give (x1, ya1).
void plot_line_intersection(float x1, float x2, float ya1, float ya2, float yb1, float yb2, float& x, float& y);

// device 0: a window of its own on the screen (its slot comes back in
// device; the window is closed before the return); 99: the open plot
// file. The horizon lives in WorkVector.
void plot_stacked(int& device, const float* data, int32_t si1, int32_t si2, int32_t itype,
                  const StackedSettings& s);
