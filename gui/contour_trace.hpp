// The contour tracer: level lines of a matrix, traced block by block.
//
// Pure code over plain buffers: no globals, no X, no files. The lines go to
// a sink in sample positions (x along the row, y across rows, counted from
// 0 at the window's first sample), so one tracer serves the screen, the
// plot file, the contour segment file and the contour planes of a cube.
//
// Work is bounded by blocks of 64 x 64 samples that overlap their
// neighbours by one row or column, and by lines of at most 512 points: a
// longer line is handed over in pieces that share their end points.
#pragma once
#include <cstdint>

constexpr int CONTOUR_BLOCK = 64;
constexpr int CONTOUR_LEVEL_MAX = 64;
constexpr int CONTOUR_LINE_MAX = 512;

// The positive levels: L(1) = absmax/(32 scale), then L(k-1) + L(1) when
// loga <= 1, L(k-1) * loga above. count is clamped to 0..64; returns the
// number of levels written to out.
int contour_levels(float absmax, float scale, int count, float loga, float* out);

// The colour index of level k of n on the screen: 32..63 positive, 30..0
// negative (the highest level 63, the lowest negative 0).
int contour_level_colour(int k, int n, bool negative);

class ContourSink {
public:
    virtual ~ContourSink() = default;
    // Before level k (1..n) of a block is traced.
    virtual void begin_level(int /*k*/, int /*n*/, bool /*negative*/) {}
    // One line of count >= 2 points.
    virtual void line(int count, const float* x, const float* y) = 0;
    // After the levels of a block.
    virtual void end_block() {}
    // Polled after every level: true stops the tracing at once.
    virtual bool stop() { return false; }
};

// One block of samples and the tracer's scratch. v holds rows of 64
// samples (row r, column c at v[r*64 + c]); rows m and columns p are filled.
struct ContourBlock {
    float v[CONTOUR_BLOCK * CONTOUR_BLOCK];
    int m = 0;
    int p = 0;
    // scratch
    int8_t side[CONTOUR_BLOCK * CONTOUR_BLOCK];            // -1 below, 0 on, 1 above the level
    uint8_t state[(CONTOUR_BLOCK - 1) * (CONTOUR_BLOCK - 1)];
    float lx[CONTOUR_LINE_MAX];
    float ly[CONTOUR_LINE_MAX];
};

// Traces the levels (positive values, increasing; the negative pass uses
// them with the sign changed) over one block whose first sample sits at
// (ox, oy). A level that draws nothing and lies beyond the block's first
// sample ends the block early. Returns false when the sink asked to stop.
bool contour_trace_block(ContourBlock& b, float ox, float oy, const float* levels, int n, bool negative,
                         ContourSink& sink);

// A window of a matrix stored row by row with `stride` values per row:
// nc samples along the row taken every cs values from column x0, nr
// samples across rows every rs rows from row y0 (both 0-based).
struct ContourGrid {
    const float* data = nullptr;
    int64_t stride = 0;
    int64_t x0 = 0, y0 = 0;
    int cs = 1, rs = 1;
    int nc = 0, nr = 0;
};

// Copies the block at sample (bx, by) of the grid into b (zeros outside).
void contour_fill_block(const ContourGrid& g, int bx, int by, ContourBlock& b);

// The whole grid: sign 1 the positive levels, -1 the negative ones, 0 a
// positive pass over every block and then a negative pass. Returns false
// when the sink asked to stop.
bool contour_trace(const ContourGrid& g, const float* levels, int n, int sign, ContourSink& sink);
