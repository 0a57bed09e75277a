/*
 * Holds the global 1D, 2D and 3D peak tables with their parameters, and offers them to the rest of
 * the program in two forms. One is a set of raw column pointers with a pointer to the count,
 * through which a caller can change a table; the other is a list of named read-only variables that
 * fetch a value as text. Columns have a fixed length, and the count of each table tells how many
 * leading entries are in use, so readers must check it.
 */
#include "proc/peaks.hpp"

#include <cmath>
#include <string>

#include "lang/profile.hpp"
#include "lang/readonly.hpp"

int32_t peak_max() { return kBuildProfile.peak_max(); }

namespace {

// Empty tables with their columns sized once from the build profile (a
// constant, so it is ready before any dynamic initialisation).
PeakTable1D empty_1d()
{
    PeakTable1D t;
    // Full length from the start lets writers store by index below peak_max() without growing a
    // column.
    for (auto* c : {&t.pk1d_f, &t.pk1d_w, &t.pk1d_a, &t.pk1d_p, &t.pk1d_t}) c->assign((size_t)peak_max(), 0.0f);
    return t;
}

PeakTable2D empty_2d()
{
    PeakTable2D t;
    for (auto* c : {&t.pk2d_f2f, &t.pk2d_f2w, &t.pk2d_a, &t.pk2d_f1f, &t.pk2d_f1w, &t.pk2d_aerr, &t.pk2d_t})
        c->assign((size_t)peak_max(), 0.0f);
    return t;
}

PeakTable3D empty_3d()
{
    PeakTable3D t;
    for (auto* c : {&t.pk3d_f3f, &t.pk3d_f3w, &t.pk3d_a, &t.pk3d_f1f, &t.pk3d_f1w, &t.pk3d_f2f, &t.pk3d_f2w})
        c->assign((size_t)peak_max(), 0.0f);
    return t;
}

} // namespace

PeakTable1D g_pk1d = empty_1d();
PeakTable2D g_pk2d = empty_2d();
PeakTable3D g_pk3d = empty_3d();
PeakParams g_peak_params;

// Whole tables are assigned, which can replace the storage of their columns: pointers obtained
// earlier from peak_columns must be fetched again.
void peak_set_defaults()
{
    g_pk1d = empty_1d();
    g_pk2d = empty_2d();
    g_pk3d = empty_3d();
    g_peak_params = PeakParams{};
}

// A dim other than 2 or 3 selects the 1D table. The order of each cols array fixes the column
// numbers a caller sees, so reordering one changes what its indices mean.
PeakColumns peak_columns(int dim)
{
    PeakColumns c;
    if (dim == 2) {
        PeakTable2D& t = g_pk2d;
        float* cols[] = {t.pk2d_f2f.data(), t.pk2d_f2w.data(), t.pk2d_a.data(), t.pk2d_f1f.data(),
                         t.pk2d_f1w.data(), t.pk2d_aerr.data(), t.pk2d_t.data()};
        for (float* p : cols) c.col[c.ncol++] = p;
        c.count = &t.npk2d;
    } else if (dim == 3) {
        PeakTable3D& t = g_pk3d;
        float* cols[] = {t.pk3d_f3f.data(), t.pk3d_f3w.data(), t.pk3d_a.data(), t.pk3d_f1f.data(),
                         t.pk3d_f1w.data(), t.pk3d_f2f.data(), t.pk3d_f2w.data()};
        for (float* p : cols) c.col[c.ncol++] = p;
        c.count = &t.npk3d;
    } else {
        PeakTable1D& t = g_pk1d;
        float* cols[] = {t.pk1d_f.data(), t.pk1d_w.data(), t.pk1d_a.data(), t.pk1d_p.data(), t.pk1d_t.data()};
        for (float* p : cols) c.col[c.ncol++] = p;
        c.count = &t.npk1d;
    }
    return c;
}

// Decodes a width field that may hold a link: with count 5, -3.0 and -3.7 give leader 3, while
// -0.5, -6 and positive widths give 0, meaning no link.
int32_t peak_link(float w, int32_t count)
{
    // The negated test also turns NaN away.
    if (!(w < 0)) return 0;
    const float k = std::trunc(-w);
    // The range is checked in float, before the cast, because converting a value too large for
    // int32_t would be undefined.
    if (!(k >= 1) || k > (float)count) return 0;
    return (int32_t)k;
}

// ---- read-only variables ----------------------------------------------------

namespace {

// Entry i of a column, present for 1 <= i <= count.
bool column_value(const std::vector<float>& col, int32_t count, int i, std::string& v)
{
    // Storage exists beyond count, but those entries may be leftovers, so they are refused.
    if (i < 1 || i > count) return false;
    return ro_set_real(col[i - 1], v);
}

// The lambda captures nothing and names the global table, so each read sees its current content
// and count.
#define PK_COL(NAME, TABLE, COUNT, COL) \
    {NAME, true, [](int i, std::string& v) { return column_value(TABLE.COL, TABLE.COUNT, i, v); }}

const ReadOnlyVar kVars[] = {
    {"$MAX", true,
     [](int i, std::string& v) {
         // Only indices 1 and 2 exist; others report no value.
         if (i == 1) return ro_set_real(g_peak_params.max_1, v);
         if (i == 2) return ro_set_real(g_peak_params.max_2, v);
         return false;
     }},
    {"$NPK1D", false, [](int, std::string& v) { return ro_set_int(g_pk1d.npk1d, v); }},
    PK_COL("$PK1D_F", g_pk1d, npk1d, pk1d_f),
    PK_COL("$PK1D_W", g_pk1d, npk1d, pk1d_w),
    PK_COL("$PK1D_A", g_pk1d, npk1d, pk1d_a),
    PK_COL("$PK1D_P", g_pk1d, npk1d, pk1d_p),
    {"$PK1D_T", true,
     [](int i, std::string& v) {
         // Bounds are tested as in column_value, which cannot be used here because known codes are
         // returned as names.
         if (i < 1 || i > g_pk1d.npk1d) return false;
         const float t = g_pk1d.pk1d_t[i - 1];
         if (t == SHAPE_UNKNOWN) v = "UNKNOWN";
         else if (t == SHAPE_LORENTZ) v = "LORENTZ";
         else if (t == SHAPE_GAUSS) v = "GAUSS";
         else v = ro_real(t);   // a code read from a file that names no shape
         return true;
     }},
    {"$NPK2D", false, [](int, std::string& v) { return ro_set_int(g_pk2d.npk2d, v); }},
    PK_COL("$PK2D_F2F", g_pk2d, npk2d, pk2d_f2f),
    PK_COL("$PK2D_F2W", g_pk2d, npk2d, pk2d_f2w),
    PK_COL("$PK2D_A", g_pk2d, npk2d, pk2d_a),
    PK_COL("$PK2D_F1F", g_pk2d, npk2d, pk2d_f1f),
    PK_COL("$PK2D_F1W", g_pk2d, npk2d, pk2d_f1w),
    {"$NPK3D", false, [](int, std::string& v) { return ro_set_int(g_pk3d.npk3d, v); }},
    PK_COL("$PK3D_F3F", g_pk3d, npk3d, pk3d_f3f),
    PK_COL("$PK3D_F3W", g_pk3d, npk3d, pk3d_f3w),
    PK_COL("$PK3D_A", g_pk3d, npk3d, pk3d_a),
    PK_COL("$PK3D_F1F", g_pk3d, npk3d, pk3d_f1f),
    PK_COL("$PK3D_F1W", g_pk3d, npk3d, pk3d_f1w),
    PK_COL("$PK3D_F2F", g_pk3d, npk3d, pk3d_f2f),
    PK_COL("$PK3D_F2W", g_pk3d, npk3d, pk3d_f2w),
    {"$SOMREC", false, [](int, std::string& v) { return ro_set_real(g_peak_params.somrec, v); }},
};

#undef PK_COL

} // namespace

// The span refers to a static array and stays valid while the program runs.
std::span<const ReadOnlyVar> peak_readonly_vars() { return kVars; }
