#include "gui/contour_trace.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int B = CONTOUR_BLOCK;
constexpr int C = CONTOUR_BLOCK - 1;   // row length of the cell states

// Cell edges: 1 left, 2 bottom, 3 right, 4 top; bit e-1 of a mask.
constexpr int E1 = 1, E2 = 2, E3 = 4, E4 = 8;

inline int crossed_edges(const int8_t* side, int r, int c)
{
    int s00 = side[r * B + c], s01 = side[r * B + c + 1];
    int s10 = side[(r + 1) * B + c], s11 = side[(r + 1) * B + c + 1];
    int mask = 0;
    if (s00 * s10 < 0) mask |= E1;
    if (s00 * s01 < 0) mask |= E2;
    if (s01 * s11 < 0) mask |= E3;
    if (s10 * s11 < 0) mask |= E4;
    return mask;
}

inline int edge_count(int mask) { return __builtin_popcount((unsigned)mask); }

// The lower-numbered and the higher-numbered edge of a two-edge mask.
inline int low_edge(int mask) { return __builtin_ctz((unsigned)mask) + 1; }
inline int high_edge(int mask) { return 32 - __builtin_clz((unsigned)mask); }

// Where the level crosses an edge, at the fraction da/(da - db) from the
// edge's first sample; both cells sharing an edge take it in the same
// direction, so lines join exactly.
inline float frac(float a, float b, float level)
{
    float da = a - level, db = b - level;
    return da / (da - db);
}

class Tracer {
public:
    Tracer(ContourBlock& b, float ox, float oy, float level, ContourSink& sink)
        : b_(b), ox_(ox), oy_(oy), level_(level), sink_(sink) {}

    // Traces every line of the level; true when something was drawn.
    bool run()
    {
        const int m = b_.m, p = b_.p;
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < p; ++c) {
                float v = b_.v[r * B + c];
                b_.side[r * B + c] = v > level_ ? 1 : (v < level_ ? -1 : 0);
            }
        for (int r = 0; r < m - 1; ++r) std::memset(b_.state + r * C, 1, (size_t)(p - 1));
        for (int c = 0; c < p - 1; ++c)
            for (int r = 0; r < m - 1; ++r) start_from(r, c);
        return drew_;
    }

private:
    uint8_t& state(int r, int c) { return b_.state[r * C + c]; }

    void point_on(int r, int c, int edge)
    {
        const float* v = b_.v;
        float x, y;
        switch (edge) {
        case 1: x = (float)c; y = (float)r + frac(v[r * B + c], v[(r + 1) * B + c], level_); break;
        case 2: x = (float)c + frac(v[r * B + c], v[r * B + c + 1], level_); y = (float)r; break;
        case 3: x = (float)(c + 1); y = (float)r + frac(v[r * B + c + 1], v[(r + 1) * B + c + 1], level_); break;
        default: x = (float)c + frac(v[(r + 1) * B + c], v[(r + 1) * B + c + 1], level_); y = (float)(r + 1); break;
        }
        if (count_ == CONTOUR_LINE_MAX) {
            // A full line goes out; the next piece starts at its last point.
            flush();
            b_.lx[0] = b_.lx[CONTOUR_LINE_MAX - 1];
            b_.ly[0] = b_.ly[CONTOUR_LINE_MAX - 1];
            count_ = 1;
        }
        b_.lx[count_] = ox_ + x;
        b_.ly[count_] = oy_ + y;
        ++count_;
    }

    void flush()
    {
        if (count_ >= 2) {
            sink_.line(count_, b_.lx, b_.ly);
            drew_ = true;
        }
    }

    // The lines that start in a cell of the scan: a saddle may give two.
    void start_from(int r, int c)
    {
        for (;;) {
            uint8_t st = state(r, c);
            if (st == 0) return;
            int mask = crossed_edges(b_.side, r, c);
            int n = edge_count(mask);
            if (n == 0) {
                state(r, c) = 0;
                return;
            }
            if (n & 1) return;   // a sample on the level: left as it is
            int entry, exit;
            if (n == 2) {
                entry = low_edge(mask);
                exit = high_edge(mask);
                state(r, c) = 0;
            } else if (st == 2) {
                entry = 3;
                exit = 4;
                state(r, c) = 0;
            } else {
                entry = 1;
                exit = 2;
                state(r, c) = st == 1 ? 2 : 0;
            }
            count_ = 0;
            point_on(r, c, entry);
            point_on(r, c, exit);
            follow(r, c, exit);
            flush();
            count_ = 0;
        }
    }

    void follow(int r, int c, int exit)
    {
        const int rows = b_.m - 1, cols = b_.p - 1;
        for (;;) {
            int entry;
            switch (exit) {
            case 1: --c; entry = 3; break;
            case 2: --r; entry = 4; break;
            case 3: ++c; entry = 1; break;
            default: ++r; entry = 2; break;
            }
            if (r < 0 || c < 0 || r >= rows || c >= cols) return;
            uint8_t st = state(r, c);
            if (st == 0) return;
            int mask = crossed_edges(b_.side, r, c);
            int n = edge_count(mask);
            if (n & 1) return;
            if (n == 2) {
                exit = low_edge(mask & ~(1 << (entry - 1)));
                state(r, c) = 0;
            } else {
                bool pair12 = entry <= 2;
                // A pair that was already traced is never entered again.
                if ((st == 2 && pair12) || (st == 3 && !pair12)) return;
                exit = pair12 ? 3 - entry : 7 - entry;
                state(r, c) = st == 1 ? (pair12 ? 2 : 3) : 0;
            }
            point_on(r, c, exit);
        }
    }

    ContourBlock& b_;
    float ox_, oy_, level_;
    ContourSink& sink_;
    int count_ = 0;
    bool drew_ = false;
};

} // namespace

int contour_levels(float absmax, float scale, int count, float loga, float* out)
{
    int n = std::clamp(count, 0, CONTOUR_LEVEL_MAX);
    if (n == 0) return 0;
    const float l1 = absmax / (scale * 32.0f);
    out[0] = l1;
    for (int k = 1; k < n; ++k) out[k] = loga <= 1.0f ? out[k - 1] + l1 : out[k - 1] * loga;
    return n;
}

int contour_level_colour(int k, int n, bool negative)
{
    int c = negative ? 31 - std::max(1, (31 * k) / n) : 31 + std::max(1, (32 * k) / n);
    return std::clamp(c, 0, 63);
}

bool contour_trace_block(ContourBlock& b, float ox, float oy, const float* levels, int n, bool negative,
                         ContourSink& sink)
{
    const float first = b.v[0];
    bool drew_prev = true, beyond_prev = false;
    for (int k = 1; k <= n; ++k) {
        // Levels rise (or fall) monotonically: once one lies beyond the
        // block's first sample and finds nothing, so will the rest.
        if (!drew_prev && beyond_prev) break;
        const float level = negative ? -levels[k - 1] : levels[k - 1];
        sink.begin_level(k, n, negative);
        drew_prev = Tracer(b, ox, oy, level, sink).run();
        beyond_prev = negative ? level < first : level > first;
        if (sink.stop()) return false;
    }
    sink.end_block();
    return true;
}

void contour_fill_block(const ContourGrid& g, int bx, int by, ContourBlock& b)
{
    b.m = std::min(B, g.nr - by);
    b.p = std::min(B, g.nc - bx);
    if (b.m < B || b.p < B) std::fill(b.v, b.v + B * B, 0.0f);
    for (int r = 0; r < b.m; ++r) {
        const float* row = g.data + (g.y0 + (int64_t)(by + r) * g.rs) * g.stride + g.x0 + (int64_t)bx * g.cs;
        float* dst = b.v + r * B;
        if (g.cs == 1) {
            std::memcpy(dst, row, sizeof(float) * (size_t)b.p);
        } else {
            for (int c = 0; c < b.p; ++c) dst[c] = row[(int64_t)c * g.cs];
        }
    }
}

bool contour_trace(const ContourGrid& g, const float* levels, int n, int sign, ContourSink& sink)
{
    if (g.nr < 1 || g.nc < 1 || n < 1) return true;
    static ContourBlock block;   // one program thread: the scratch is reused
    for (int pass = 0; pass < 2; ++pass) {
        bool negative = sign < 0 || (sign == 0 && pass == 1);
        if (pass == 1 && sign != 0) break;
        for (int by = 0; by <= g.nr - 1; by += B - 1)
            for (int bx = 0; bx <= g.nc - 1; bx += B - 1) {
                contour_fill_block(g, bx, by, block);
                if (!contour_trace_block(block, (float)bx, (float)by, levels, n, negative, sink)) return false;
            }
    }
    return true;
}
