/*
 * Edits and projects the global 2D peak table, and turns peak positions into display coordinates.
 * The two symmetrizing routines first take a snapshot of all positions in Hz, because indices on
 * axes of different size or width cannot be compared, and then look in it for the mirror of each
 * off-diagonal peak. Projection reads the 2D table and overwrites the 1D one, merging peaks as it
 * goes. These routines set the table count last, after the columns are written. The placement
 * functions change no table: they combine a stored position with the current zoom and plane
 * settings.
 */
#include "proc/peak_tools.hpp"

#include <cmath>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/vec.hpp"
#include "gui/gui.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "proc/peaks.hpp"

namespace {

struct Axis {
    int32_t n;
    float sw, off;
};

// A value other than 1 selects axis 2. The parameters are copied, so an Axis does not follow later
// changes of g_spec.
Axis axis_2d(int axis)
{
    const SpectralParams& s = g_spec;
    return axis == 1 ? Axis{s.si1_2d, s.specw_1_2d, s.offset_1_2d} : Axis{s.si2_2d, s.specw_2_2d, s.offset_2_2d};
}

float to_hz(const Axis& a, float index)
{
    float hz = 0.0f;
    unit_index_to_hz(index, a.n, a.sw, a.off, hz);
    return hz;
}

float to_index(const Axis& a, float hz)
{
    float index = 0.0f;
    unit_hz_to_index(hz, a.n, a.sw, a.off, index);
    return index;
}

// The Hz values of the first count peaks of the 2D table.
struct PeakHz {
    std::vector<float> h1, h2;
};

// The vectors are indexed like the table, so entry i here is peak i there until the table is
// compacted.
PeakHz peak_hz(int32_t count)
{
    const Axis a1 = axis_2d(1), a2 = axis_2d(2);
    PeakHz h;
    h.h1.resize((size_t)count);
    h.h2.resize((size_t)count);
    for (int32_t i = 0; i < count; ++i) {
        h.h1[(size_t)i] = to_hz(a1, g_pk2d.pk2d_f1f[(size_t)i]);
        h.h2[(size_t)i] = to_hz(a2, g_pk2d.pk2d_f2f[(size_t)i]);
    }
    return h;
}

// The test is strict: with tol 5, a peak at 100 and 105 Hz still counts as lying on the diagonal.
bool off_diagonal(const PeakHz& h, int32_t i, float tol) { return std::fabs(h.h2[(size_t)i] - h.h1[(size_t)i]) > tol; }

// Peak i has a mirror among the first count peaks.
bool has_partner(const PeakHz& h, int32_t i, int32_t count, float tol)
{
    // Both coordinates must match crosswise: with tol 5, the peak (h1, h2) = (100, 300) is paired
    // with (298, 103), the differences being 3 and 2. An off-diagonal peak cannot pair with
    // itself, since that would need its own h1 and h2 to agree within tol.
    for (int32_t j = 0; j < count; ++j) {
        if (!off_diagonal(h, j, tol)) continue;
        if (std::fabs(h.h1[(size_t)i] - h.h2[(size_t)j]) <= tol && std::fabs(h.h2[(size_t)i] - h.h1[(size_t)j]) <= tol)
            return true;
    }
    return false;
}

} // namespace

void peak_symmetrize_add(int& status, float tolerance)
{
    status = ST_OK;
    PeakTable2D& t = g_pk2d;
    const int32_t start = t.npk2d;
    const PeakHz h = peak_hz(start);
    const Axis a1 = axis_2d(1), a2 = axis_2d(2);
    int32_t n = start;
    // Only the peaks present at the start are visited and searched, so a mirror appended here is
    // neither mirrored again nor taken as a partner.
    for (int32_t i = 0; i < start; ++i) {
        if (!off_diagonal(h, i, tolerance) || has_partner(h, i, start, tolerance)) continue;
        // Since npk2d is stored only after the loop, mirrors already written before this return
        // stay beyond the count and are not part of the table.
        if (n + 1 > peak_max()) {
            msg_print("too many peaks,change parameters in MINIMAX");
            status = ST_ERROR;
            return;
        }
        const size_t e = (size_t)n, s = (size_t)i;
        // The widths change places with the axes, link codes with them.
        t.pk2d_f2f[e] = to_index(a2, h.h1[s]);
        t.pk2d_f2w[e] = t.pk2d_f1w[s];
        t.pk2d_a[e] = t.pk2d_a[s];
        t.pk2d_f1f[e] = to_index(a1, h.h2[s]);
        t.pk2d_f1w[e] = t.pk2d_f2w[s];
        ++n;
    }
    t.npk2d = n;
}

void peak_symmetrize_remove(int32_t* list, int32_t capacity, int& status, float tolerance)
{
    status = ST_OK;
    PeakTable2D& t = g_pk2d;
    const int32_t count = t.npk2d;
    const PeakHz h = peak_hz(count);
    int32_t nlist = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!off_diagonal(h, i, tolerance) || has_partner(h, i, count, tolerance)) continue;
        // The list is completed before any column is touched, so this failure leaves the table as
        // it was.
        if (nlist >= capacity) {
            status = ST_ERROR;
            return;
        }
        // The indices are listed from 1 and in increasing order.
        list[nlist++] = i + 1;
    }
    if (nlist == 0) return;
    // Each column is gathered with the same list, which keeps the fields of a peak at one common
    // index. The count changes only after the last column, as every copy below needs the old one.
    int32_t kept = count;
    for (std::vector<float>* c : {&t.pk2d_f2f, &t.pk2d_f2w, &t.pk2d_a, &t.pk2d_f1f, &t.pk2d_f1w, &t.pk2d_aerr,
                                  &t.pk2d_t}) {
        // The copy serves as the source while the column itself is overwritten.
        std::vector<float> column(c->begin(), c->begin() + count);
        kept = vec_gather_unlisted(list, nlist, c->data(), column.data(), count);
    }
    t.npk2d = kept;
}

void peak_project_2d_to_1d(int& status, int axis, char mode, float tolerance)
{
    status = ST_OK;
    const PeakTable2D& t = g_pk2d;
    PeakTable1D& p = g_pk1d;
    // Along F1 the F2 positions stay, along F2 the F1 positions.
    const bool along_f1 = axis == 1;
    const Axis a = axis_2d(along_f1 ? 2 : 1);
    const std::vector<float>& pos = along_f1 ? t.pk2d_f2f : t.pk2d_f1f;
    const std::vector<float>& width = along_f1 ? t.pk2d_f2w : t.pk2d_f1w;
    // Counting from 0 discards the former 1D peaks; they are overwritten, not merged with.
    int32_t n = 0;
    for (int32_t i = 0; i < t.npk2d; ++i) {
        const size_t s = (size_t)i;
        const float h = to_hz(a, pos[s]);
        int32_t hit = -1;
        // The first entry within the tolerance wins, and an entry keeps the position of the peak
        // that created it, so the result depends on table order. With tolerance 5, peaks at 100,
        // 104, 108 Hz give two entries (108 is too far from 100), but in the order 104, 100, 108
        // they give one.
        for (int32_t j = 0; j < n && hit < 0; ++j)
            if (std::fabs(to_hz(a, p.pk1d_f[(size_t)j]) - h) <= tolerance) hit = j;
        if (hit >= 0) {
            float& amp = p.pk1d_a[(size_t)hit];
            // A mode other than 'M' keeps the larger signed value: of -5 and 2 it keeps 2.
            if (mode == 'M') amp += t.pk2d_a[s];
            else if (t.pk2d_a[s] > amp) amp = t.pk2d_a[s];
            continue;
        }
        if (n >= peak_max()) {
            // Leaving the loop rather than the function lets the count below cover the entries
            // gathered so far.
            status = ST_ERROR;
            break;
        }
        const size_t e = (size_t)n++;
        p.pk1d_f[e] = to_index(a, h);
        p.pk1d_w[e] = width[s];
        p.pk1d_a[e] = t.pk2d_a[s];
        p.pk1d_p[e] = 0.0f;
    }
    p.npk1d = n;
}

float peak_axis_fraction(float pos, int32_t n, int zoom, int low, int high)
{
    // Points sit at the centres of equal cells: for n = 4, point 1 lies at 0.125 and point 4 at
    // 0.875; in a zoom from 11 to 20, point 11 lies at 0.05. Nothing is clipped, so a point
    // outside the window gives a fraction below 0 or above 1.
    if (zoom == 1) return (pos - (float)low + 0.5f) / (float)(high - low + 1);
    return (pos - 0.5f) / (float)n;
}

bool peak_window_place(int dim, int32_t i, float& x, float& y)
{
    const SpectralParams& s = g_spec;
    const ZoomState& z = g_zoom;
    const size_t e = (size_t)i;
    // x along the F2 (row) axis of the 2D window, y along F1.
    auto place_2d = [&](float fx, float fy) {
        x = peak_axis_fraction(fx, s.si2_2d, z.zoom, z.zoom_2d[0], z.zoom_2d[2]);
        y = peak_axis_fraction(fy, s.si1_2d, z.zoom, z.zoom_2d[1], z.zoom_2d[3]);
    };
    if (dim == 1) {
        // A negative width is a link code, not a width. On a false return x and y keep their
        // former values.
        if (g_pk1d.pk1d_w[e] < 0.0f) return false;
        x = peak_axis_fraction(g_pk1d.pk1d_f[e], s.si1_1d, z.zoom, z.zoom_1d[0], z.zoom_1d[1]);
        return true;
    }
    if (dim == 2) {
        if (g_pk2d.pk2d_f1w[e] < 0.0f) return false;
        place_2d(g_pk2d.pk2d_f2f[e], g_pk2d.pk2d_f1f[e]);
        return true;
    }
    const PeakTable3D& t = g_pk3d;
    if (t.pk3d_f1w[e] < 0.0f) return false;
    const float plane = (float)s.plane_number;
    switch (s.plane_axis) {
    case 1:
        // The peak must lie less than half a point from the plane: for plane 7, 7.4 is accepted
        // and 7.5 is not. The two axes left over then become x and y.
        if (!(std::fabs(plane - t.pk3d_f1f[e]) < 0.5f)) return false;
        place_2d(t.pk3d_f3f[e], t.pk3d_f2f[e]);
        return true;
    case 2:
        if (!(std::fabs(plane - t.pk3d_f2f[e]) < 0.5f)) return false;
        place_2d(t.pk3d_f3f[e], t.pk3d_f1f[e]);
        return true;
    case 3:
        if (!(std::fabs(plane - t.pk3d_f3f[e]) < 0.5f)) return false;
        place_2d(t.pk3d_f2f[e], t.pk3d_f1f[e]);
        return true;
    default: return false;
    }
}

bool peak_cube_place(int32_t i, float& x, float& y, float& z)
{
    const PeakTable3D& t = g_pk3d;
    const size_t e = (size_t)i;
    if (t.pk3d_f1w[e] < 0.0f) return false;
    const ZoomState& zs = g_zoom;
    // zoom_3d: F1 low, F1 high, F2 low, F2 high, F3 low, F3 high.
    const bool zoom = zs.zoom == 1;
    // The result is in points, not fractions: the first point shown, 1 or the zoom's low bound,
    // lands at 0.5.
    x = t.pk3d_f3f[e] - (zoom ? (float)zs.zoom_3d[4] : 1.0f) + 0.5f;
    y = t.pk3d_f2f[e] - (zoom ? (float)zs.zoom_3d[2] : 1.0f) + 0.5f;
    z = t.pk3d_f1f[e] - (zoom ? (float)zs.zoom_3d[0] : 1.0f) + 0.5f;
    return true;
}
