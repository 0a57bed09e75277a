// The peak tables of the three dimensions, the codes kept with them and
// the peak-picking settings that picking and integration share.
//
// Every column holds PEAK_MAX float32 values; entries 1..count are valid,
// the rest keep whatever was there. Positions are real indices (1 at the
// first point), widths are in points. A negative width -k (1D width, 2D and
// 3D F1 width) links a peak to peak k of the same table.
#pragma once
#include <cstdint>
#include <vector>

// PeakOrigin: which command filled a table.
constexpr int32_t PK_ORIGIN_NONE = 0;
constexpr int32_t PK_ORIGIN_PICKER = 1;
constexpr int32_t PK_ORIGIN_INTEGRATOR = 2;
constexpr int32_t PK_ORIGIN_LP = 4;

// LineShape codes, held as reals in pk1d_t and pk2d_t.
constexpr int32_t SHAPE_UNKNOWN = 0;
constexpr int32_t SHAPE_LORENTZ = 1;
constexpr int32_t SHAPE_GAUSS = 2;

struct PeakTable1D {
    int32_t npk1d = 0;       // $NPK1D
    int32_t origin_1d = 0;
    std::vector<float> pk1d_f, pk1d_w, pk1d_a, pk1d_p, pk1d_t;
};

struct PeakTable2D {
    int32_t npk2d = 0;       // $NPK2D
    int32_t origin_2d = 0;
    std::vector<float> pk2d_f2f, pk2d_f2w, pk2d_a, pk2d_f1f, pk2d_f1w, pk2d_aerr, pk2d_t;
};

struct PeakTable3D {
    int32_t npk3d = 0;       // $NPK3D
    int32_t origin_3d = 0;
    std::vector<float> pk3d_f3f, pk3d_f3w, pk3d_a, pk3d_f1f, pk3d_f1w, pk3d_f2f, pk3d_f2w;
};

struct PeakParams {
    float max_1 = 0;              // $MAX[1]: largest value accepted as a peak
    float max_2 = 0;              // $MAX[2]: smallest value accepted as a peak
    float integ_factor = 10;
    float integ_threshold = 0;
    float integ_slope = 0;
    float somrec = 0;             // $SOMREC
    float somrec_error = 0;
    int32_t integ_extent[4] = {};
    int32_t sign_peak = 1;        // 1 maxima, -1 minima
    int32_t peak_radius = 0;      // packing radius of the last PEAK in 2D or 3D
    int32_t zero_qu = 0;          // 1: work on absolute values
};

extern PeakTable1D g_pk1d;
extern PeakTable2D g_pk2d;
extern PeakTable3D g_pk3d;
extern PeakParams g_peak_params;

// Empties the three tables (origin 0), sizes their columns to PEAK_MAX
// from the build profile, and sets PeakParams to its defaults. Start-up.
void peak_set_defaults();
int32_t peak_max();

// A table's columns in the order in which whole entries are moved
// (5 in 1D, 7 in 2D and 3D), and its count, by dimension 1..3.
struct PeakColumns {
    float* col[7] = {};
    int ncol = 0;
    int32_t* count = nullptr;
};
PeakColumns peak_columns(int dim);

// The peak that a width links to: k when w is -k with 1 <= k <= count,
// else 0 (no link). A link code is read through here wherever it is used.
int32_t peak_link(float w, int32_t count);
