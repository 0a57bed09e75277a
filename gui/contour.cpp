// The contour front ends. The tracing itself is contour_trace's; here are
// the windows, the levels, and where the lines go.
#include "gui/contour.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "files/joined.hpp"
#include "gui/contour_trace.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "proc/peaks.hpp"

namespace {

// The sampled window of a matrix, or false after saying why not.
bool matrix_window(int si1, int si2, const float* data, int itype, int zoom, int f1_low, int f2_low, int f1_high,
                   int f2_high, ContourGrid& g)
{
    // Without zoom the passed bounds are replaced unchecked, so callers may pass anything. With
    // zoom they are 1-based and inclusive, and must lie inside the matrix.
    if (zoom != 1) {
        f1_low = f2_low = 1;
        f1_high = si1;
        f2_high = si2;
    } else if (f1_low < 1 || f2_low < 1 || f1_high > si1 || f2_high > si2) {
        term_line(" Wrong zoom window");
        return false;
    }
    g.data = data;
    g.stride = si2;
    g.x0 = f2_low - 1;
    g.y0 = f1_low - 1;
    // Bit 0 of itype takes every second column, bit 1 every second row. Columns 1..1024 with bit 0
    // set give 512 samples.
    g.cs = (itype & 1) ? 2 : 1;
    g.rs = (itype & 2) ? 2 : 1;
    // Reversed bounds get past the checks above and end here as an empty grid: low 10 and high 5
    // give -4, raised to 0.
    g.nc = std::max(0, (f2_high - f2_low + 1) / g.cs);
    g.nr = std::max(0, (f1_high - f1_low + 1) / g.rs);
    return true;
}

// Returns 0 for an empty range. fmax prefers a number over a NaN, so NaN samples do not spoil the
// result.
float largest_abs(const float* data, int64_t n)
{
    float m = 0.0f;
    for (int64_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(data[i]));
    return m;
}

bool interrupted() { return g_interrupt != 0; }

// Scales sample positions to the window's 0..1 range by dividing by the sample count less one:
// with nc 101, x = 50 becomes 0.5. Both counts must be at least 2, or the scale would divide by
// zero; the callers check this before building the sink.
class ScreenSink : public ContourSink {
public:
    ScreenSink(int slot, int nc, int nr, int ccolor) : slot_(slot), ccolor_(ccolor)
    {
        sx_ = 1.0f / (float)(nc - 1);
        sy_ = 1.0f / (float)(nr - 1);
    }
    void begin_level(int k, int n, bool negative) override
    {
        // With any other ccolor the current foreground stays in force for all levels.
        if (ccolor_ == 1) draw_set_foreground(slot_, contour_level_colour(k, n, negative));
    }
    void line(int count, const float* x, const float* y) override
    {
        // The tracer hands over at most CONTOUR_LINE_MAX points at a time, which is what the two
        // buffers hold.
        for (int i = 0; i < count; ++i) {
            wx_[i] = x[i] * sx_;
            wy_[i] = y[i] * sy_;
        }
        draw_polyline(slot_, count, wx_, wy_);
    }
    void end_block() override { disp_show(slot_); }
    bool stop() override { return interrupted(); }

private:
    int slot_, ccolor_;
    float sx_, sy_;
    float wx_[CONTOUR_LINE_MAX], wy_[CONTOUR_LINE_MAX];
};

// Scales sample positions to a cx by cy box and turns a line of count points into one pen move and
// count - 1 strokes. Like ScreenSink it needs at least two samples each way.
class PlotSink : public ContourSink {
public:
    PlotSink(int unit, int nc, int nr, float cx, float cy) : unit_(unit), cx_(cx), cy_(cy)
    {
        sx_ = cx / (float)(nc - 1);
        sy_ = cy / (float)(nr - 1);
    }
    void line(int count, const float* x, const float* y) override
    {
        plot_move(unit_, clamp(x[0] * sx_, cx_), clamp(y[0] * sy_, cy_));
        for (int i = 1; i < count; ++i) plot_draw(unit_, clamp(x[i] * sx_, cx_), clamp(y[i] * sy_, cy_));
    }
    bool stop() override { return interrupted(); }

private:
    // Keeps the pen inside the box when rounding carries a point past the edge. A NaN fails both
    // comparisons and becomes 0.
    static float clamp(float v, float limit) { return v > limit ? limit : (v >= 0.0f ? v : 0.0f); }
    int unit_;
    float cx_, cy_, sx_, sy_;
};

// Shifts put the lowest byte first whatever the host's byte order: 16 is stored as the bytes 16,
// 0, 0, 0.
void put_le32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// Splits a line of count points into count - 1 separate records, each with both end points, since
// the file has no notion of a connected line. The stream belongs to the caller and is not closed
// here.
class SegmentSink : public ContourSink {
public:
    SegmentSink(std::FILE* out, int f1_low, int f2_low) : out_(out), f1_low_(f1_low), f2_low_(f2_low) {}
    void line(int count, const float* x, const float* y) override
    {
        float px = neg_ppm_f2(x[0]), py = neg_ppm_f1(y[0]);
        for (int i = 1; i < count; ++i) {
            float qx = neg_ppm_f2(x[i]), qy = neg_ppm_f1(y[i]);
            record(px, py, qx, qy);
            // The end of this segment is the start of the next, so a point is converted once.
            px = qx;
            py = qy;
        }
    }
    bool stop() override { return interrupted(); }

private:
    float neg_ppm_f2(float x) const
    {
        // x is 0 at the window's first sample, so adding the 1-based low bound gives that sample's
        // own column.
        float ppm = 0.0f;
        unit_index_to_ppm((double)f2_low_ + x, g_spec.si2_2d, g_spec.specw_2_2d, g_spec.offset_2_2d,
                          g_spec.freq_2_2d, ppm);
        return -ppm;
    }
    float neg_ppm_f1(float y) const
    {
        float ppm = 0.0f;
        unit_index_to_ppm((double)f1_low_ + y, g_spec.si1_2d, g_spec.specw_1_2d, g_spec.offset_1_2d,
                          g_spec.freq_1_2d, ppm);
        return -ppm;
    }
    void record(float x1, float y1, float x2, float y2)
    {
        // 4 bytes of count, 16 of coordinates and 4 of count again make 24. The count covers the
        // coordinates alone.
        unsigned char rec[24];
        put_le32(rec, 16);
        const float v[4] = {x1, y1, x2, y2};
        for (int i = 0; i < 4; ++i) {
            uint32_t bits;
            // memcpy takes the float's bit pattern; a cast to uint32_t would convert the value
            // instead.
            std::memcpy(&bits, &v[i], 4);
            put_le32(rec + 4 + 4 * i, bits);
        }
        put_le32(rec + 20, 16);
        std::fwrite(rec, 1, sizeof rec, out_);
    }
    std::FILE* out_;
    int f1_low_, f2_low_;
};

// On the screen the frame is the unit square, so cx and cy are not used; on the plot it is the cx
// by cy box. clear has an effect on the screen alone.
void draw_frame(int device, int slot, float cx, float cy, int clear)
{
    if (device == 0) {
        // Clearing has to come before the frame, which it would otherwise wipe out.
        if (clear == 1) draw_clear(slot);
        const float x[] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
        const float y[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
        draw_polyline(slot, 5, x, y);
        disp_show(slot);
    } else {
        plot_move(device, 0.0f, 0.0f);
        plot_draw(device, cx, 0.0f);
        plot_draw(device, cx, cy);
        plot_draw(device, 0.0f, cy);
        plot_draw(device, 0.0f, 0.0f);
    }
}

} // namespace

// Checks scale and window before it draws, so a refused call leaves the display or plot as it was.
// After that come the frame, the levels and the trace into the sink chosen by device. A zero scale
// must be refused because contour_levels divides by it.
void contour_draw_2d(int device, int slot, int si1, int si2, const float* data, float& absmax, float scale,
                     int itype, float cx, float cy, int level, int sign, float loga, int ccolor, int zoom,
                     int f1_low, int f2_low, int f1_high, int f2_high, int clear)
{
    if (scale == 0.0f) {
        term_line(" *** Scaling is zero!");
        return;
    }
    ContourGrid g;
    if (!matrix_window(si1, si2, data, itype, zoom, f1_low, f2_low, f1_high, f2_high, g)) return;
    // Fewer than two samples either way leaves nothing to scale a line by.
    if (g.nc < 2 || g.nr < 2) {
        term_line(" *** Size too small for display");
        return;
    }
    draw_frame(device, slot, cx, cy, clear);
    // The whole matrix is searched, not the zoom window, so zooming in keeps the same levels. The
    // result stays in the caller's variable, which spares the search next time if it is not 0. The
    // cast makes the product 64-bit.
    if (absmax == 0.0f) absmax = largest_abs(data, (int64_t)si1 * si2);
    float levels[CONTOUR_LEVEL_MAX];
    // With absmax 3200 and scale 1 the first level is 3200 / 32 = 100. loga 2 then gives 100, 200,
    // 400, and loga 1 gives 100, 200, 300.
    int n = contour_levels(absmax, scale, level, loga, levels);
    if (device == 0) {
        ScreenSink sink(slot, g.nc, g.nr, ccolor);
        contour_trace(g, levels, n, sign, sink);
        disp_show(slot);
    } else {
        PlotSink sink(device, g.nc, g.nr, cx, cy);
        contour_trace(g, levels, n, sign, sink);
        plot_pen_home(device);
    }
}

// Needs no minimum size, unlike contour_draw_2d, because its sink does not divide by the sample
// counts. An empty grid makes contour_trace return at once, and a grid one sample wide has no
// cells to hold a line.
void contour_write_segments(std::FILE* out, int si1, int si2, const float* data, float& absmax, float scale,
                            int itype, int level, int sign, float loga, int zoom, int f1_low, int f2_low,
                            int f1_high, int f2_high)
{
    if (scale == 0.0f) {
        term_line(" Scaling is zero!");
        return;
    }
    ContourGrid g;
    if (!matrix_window(si1, si2, data, itype, zoom, f1_low, f2_low, f1_high, f2_high, g)) return;
    if (absmax == 0.0f) absmax = largest_abs(data, (int64_t)si1 * si2);
    float levels[CONTOUR_LEVEL_MAX];
    int n = contour_levels(absmax, scale, level, loga, levels);
    // matrix_window took the bounds by value, so its switch to the whole matrix is not seen here
    // and the choice has to be repeated.
    SegmentSink sink(out, zoom == 1 ? f1_low : 1, zoom == 1 ? f2_low : 1);
    contour_trace(g, levels, n, sign, sink);
}

namespace {

// A ppm value of axis (1 F1, 2 F2) of the joined file as a file index.
int joined_index(float ppm, int axis)
{
    const double size = joined_size(axis);
    // The index falls as ppm rises. With offset 0, frequency 400, width 4000 and size 1001, 0 ppm
    // gives 1001, 5 ppm gives -500 + 1001.5, cut to 501, and 10 ppm gives 1. The 0.5 turns the
    // truncation into rounding for positive indices.
    const double v = ((double)joined_offset(axis) - (double)ppm * joined_freq(axis)) * (size - 1.0) /
                         joined_specw(axis) + size + 0.5;
    // Converting a double outside the int range is undefined, so far values are pinned first. The
    // negated test also catches NaN, for instance from a zero width, and sends it to the low end.
    if (!(v > -2.0e9 && v < 2.0e9)) return v > 0 ? 2000000000 : -2000000000;
    return (int)std::trunc(v);
}

// One tile of the joined file into the block: samples outside the file are 0.
bool read_tile(int32_t handle, int low1, int low2, int rs, int cs, ContourBlock& b, std::vector<float>& scratch)
{
    const int size1 = joined_size(1), size2 = joined_size(2);
    const int r_last = low1 + (CONTOUR_BLOCK - 1) * rs, c_last = low2 + (CONTOUR_BLOCK - 1) * cs;
    // A full tile with step 1 lying wholly inside the file has the same layout as b.v, so it is
    // read straight into the block. Everything else goes through scratch.
    if (rs == 1 && cs == 1 && b.m == CONTOUR_BLOCK && b.p == CONTOUR_BLOCK && low1 >= 1 && low2 >= 1 &&
        r_last <= size1 && c_last <= size2)
        return cache_access_2d(b.v, handle, low1, low2, r_last, c_last, CT_READ) == 0;
    std::fill(b.v, b.v + CONTOUR_BLOCK * CONTOUR_BLOCK, 0.0f);
    // Clips the tile to the file. The limits are 1-based and inclusive.
    const int r0 = std::max(low1, 1), r1 = std::min(low1 + (b.m - 1) * rs, size1);
    const int c0 = std::max(low2, 1), c1 = std::min(low2 + (b.p - 1) * cs, size2);
    // A tile entirely outside the file is no error: it stays all zeros.
    if (r0 > r1 || c0 > c1) return true;
    const int width = c1 - c0 + 1;
    // scratch holds the clipped rectangle in rows of width values, including the rows and columns
    // that a step of 2 skips. The caller keeps the vector between tiles so its memory is reused.
    scratch.resize((size_t)(r1 - r0 + 1) * width);
    if (cache_access_2d(scratch.data(), handle, r0, c0, r1, c1, CT_READ) != 0) return false;
    for (int r = 0; r < b.m; ++r) {
        // With low1 = -3 and step 2, block rows 0, 1 and 2 stand for file rows -3, -1 and 1, so
        // row 2 is the first to receive data.
        int fr = low1 + r * rs;
        if (fr < r0 || fr > r1) continue;
        for (int c = 0; c < b.p; ++c) {
            int fc = low2 + c * cs;
            if (fc < c0 || fc > c1) continue;
            // The two strides differ: block rows are CONTOUR_BLOCK apart even when the tile is
            // narrower, scratch rows are width apart.
            b.v[r * CONTOUR_BLOCK + c] = scratch[(size_t)(fr - r0) * width + (fc - c0)];
        }
    }
    return true;
}

} // namespace

// Converts the ppm window to file indices, then reads and traces one tile at a time, so the matrix
// is not held in memory as a whole. Parameter and window errors are reported before the frame is
// drawn; a read error ends the drawing at that tile.
void contour_show_joined(int slot, float scale, int level, int sign, float loga, int ccolor, float f1_first_ppm,
                         float f2_first_ppm, float f1_last_ppm, float f2_last_ppm, int clear)
{
    if (g_joined.c_dim != 2) {
        msg_error("Only on 2D!");
        return;
    }
    if (scale == 0.0f) {
        msg_error("Scaling is zero!");
        return;
    }
    const int type = g_joined.c_type;
    int low1 = joined_index(f1_first_ppm, 1), high1 = joined_index(f1_last_ppm, 1);
    int low2 = joined_index(f2_first_ppm, 2), high2 = joined_index(f2_last_ppm, 2);
    cache_align_complex_2d(low1, high1, 1, type);
    cache_align_complex_2d(low2, high2, 2, type);
    // With a positive frequency and width, a larger ppm has the smaller index, so the first ppm of
    // an axis must be the larger one.
    if (!(low1 < high1 && low2 < high2)) {
        msg_error("Wrong zoom window");
        return;
    }
    const int cs = (type & 1) ? 2 : 1, rs = (type & 2) ? 2 : 1;
    const int nc = (int)(((int64_t)high2 - low2 + 1) / cs), nr = (int)(((int64_t)high1 - low1 + 1) / rs);
    if (nc < 2 || nr < 2) {
        term_line(" *** Size too small for display");
        return;
    }
    draw_frame(0, slot, 0.0f, 0.0f, clear);
    float levels[CONTOUR_LEVEL_MAX];
    // An unknown maximum is replaced by a fixed value, as finding it would mean reading the entire
    // file. With scale 1 the first level is then 1000000 / 32 = 31250.
    const float absmax = g_joined.c_absmax != 0.0f ? g_joined.c_absmax : 1000000.0f;
    const int n = contour_levels(absmax, scale, level, loga, levels);
    // The block with its scratch takes about 28 KB, so it is kept off the stack.
    auto block = std::make_unique<ContourBlock>();
    std::vector<float> scratch;
    ScreenSink sink(slot, nc, nr, ccolor);
    // The step is one less than the block size, so neighbouring tiles share a row or column;
    // without that, the cells between them would not be traced. With nc = 100 the tiles start at 0
    // and 63 and are 64 and 37 samples wide.
    for (int ty = 0; ty <= nr - 1; ty += CONTOUR_BLOCK - 1)
        for (int tx = 0; tx <= nc - 1; tx += CONTOUR_BLOCK - 1) {
            block->m = std::min(CONTOUR_BLOCK, nr - ty);
            block->p = std::min(CONTOUR_BLOCK, nc - tx);
            // ty and tx count samples, so they are multiplied by the step to become file indices.
            if (!read_tile(g_joined.c_joined, low1 + ty * rs, low2 + tx * cs, rs, cs, *block, scratch)) {
                msg_error("Error while accessing the file");
                return;
            }
            bool go = contour_trace_block(*block, (float)tx, (float)ty, levels, n, sign < 0, sink);
            // For sign 0 both signs are traced while the tile is in memory, so it is read once.
            // contour_trace makes two passes over its grid instead.
            if (go && sign == 0) go = contour_trace_block(*block, (float)tx, (float)ty, levels, n, true, sink);
            if (!go) {
                // A stopped block skips end_block, so what has been drawn is shown here.
                disp_show(slot);
                return;
            }
        }
    disp_show(slot);
}

void contour_search_absmax_3d()
{
    term_line(" Looking for the Maximum intensity");
    // Limited to what the 3D area can hold, so sizes larger than the buffer do not lead to a read
    // past its end.
    const int64_t n = std::min<int64_t>(size_product(g_spec.si1_3d, g_spec.si2_3d, g_spec.si3_3d), area_capacity(3));
    const float* d = area_3d();
    // Both extremes start from the first sample rather than 0, so data of a single sign gives its
    // true minimum and maximum.
    float hi = n > 0 ? d[0] : 0.0f, lo = hi;
    for (int64_t i = 1; i < n; ++i) {
        hi = std::fmax(hi, d[i]);
        lo = std::fmin(lo, d[i]);
    }
    g_peak_params.max_1 = hi;
    g_peak_params.max_2 = lo;
    // The largest absolute value belongs to one of the two extremes: 50 and -80 give 80.
    const float a = std::fmax(std::fabs(hi), std::fabs(lo));
    // 0 would count as unknown and set off another search, so an all-zero or empty data set is
    // stored as 1.
    g_spec.absmax = a == 0.0f ? 1.0f : a;
}
