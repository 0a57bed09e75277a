/*
 * Holds the parameters of the current 1D, 2D and 3D data sets in g_spec and copies them axis by
 * axis between dimensions, or to and from the record in g_data_area. Small structs of references
 * name the width, offset and frequency of one axis, or its zoom bounds, so one copy helper serves
 * all dimensions. Taking a plane or line derives the smaller set's itype from the larger one's,
 * then copies axes and zoom bounds. Saving and restoring also move sizes and itype, but no zoom
 * bounds.
 */
#include "data/spectral.hpp"

#include <algorithm>
#include <cmath>

#include "data/sizes.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"

SpectralParams g_spec;
DataAreaParams g_data_area;

namespace {

// One axis of a data set, as references into g_spec.
struct AxisRef {
    float& specw;
    float& offset;
    float& freq;
};

// The references alias g_spec, so writing through the result changes the live parameters. Any axis
// other than 1 or 2 gives F3.
AxisRef axis_3d(int axis)
{
    switch (axis) {
    case 1: return {g_spec.specw_1_3d, g_spec.offset_1_3d, g_spec.freq_1_3d};
    case 2: return {g_spec.specw_2_3d, g_spec.offset_2_3d, g_spec.freq_2_3d};
    default: return {g_spec.specw_3_3d, g_spec.offset_3_3d, g_spec.freq_3_3d};
    }
}

AxisRef axis_2d(int axis)
{
    if (axis == 1) return {g_spec.specw_1_2d, g_spec.offset_1_2d, g_spec.freq_1_2d};
    return {g_spec.specw_2_2d, g_spec.offset_2_2d, g_spec.freq_2_2d};
}

AxisRef axis_1d() { return {g_spec.specw_1d, g_spec.offset_1d, g_spec.freq_1d}; }

// Passing to by value still writes the original floats, because copying the struct copies only its
// references. Members are assigned one by one since a struct holding references has no default
// assignment.
void copy_axis(AxisRef to, const AxisRef& from)
{
    to.specw = from.specw;
    to.offset = from.offset;
    to.freq = from.freq;
}

// The zoom bounds of one axis, as references into g_zoom.
struct ZoomRef {
    int& low;
    int& high;
};

// Bounds lie as low, high pairs in axis order, so axis 3 uses entries 4 and 5. The axis is not
// checked here and must be 1..3.
ZoomRef zoom_3d(int axis)
{
    int* z = g_zoom.zoom_3d + 2 * (axis - 1);
    return {z[0], z[1]};
}

ZoomRef zoom_2d(int axis)
{
    // zoom_2d holds F2 low, F1 low, F2 high, F1 high.
    int k = axis == 1 ? 1 : 0;
    return {g_zoom.zoom_2d[k], g_zoom.zoom_2d[k + 2]};
}

ZoomRef zoom_1d() { return {g_zoom.zoom_1d[0], g_zoom.zoom_1d[1]}; }

void copy_zoom(ZoomRef to, const ZoomRef& from)
{
    to.low = from.low;
    to.high = from.high;
}

// The DATA record's words of axis n (1..3): width, offset, frequency.
struct SavedAxis {
    float& specw;
    float& offset;
    float& freq;
};

// Any n other than 1 or 2 gives the third axis.
SavedAxis saved_axis(int n)
{
    DataAreaParams& p = g_data_area;
    if (n == 1) return {p.specw_1, p.offset_1, p.freq_1};
    if (n == 2) return {p.specw_2, p.offset_2, p.freq_2};
    return {p.specw_3, p.offset_3, p.freq_3};
}

void save_axis(int n, const AxisRef& a)
{
    SavedAxis s = saved_axis(n);
    s.specw = a.specw;
    s.offset = a.offset;
    s.freq = a.freq;
}

void restore_axis(AxisRef a, int n)
{
    SavedAxis s = saved_axis(n);
    a.specw = s.specw;
    a.offset = s.offset;
    a.freq = s.freq;
}

} // namespace

void spec_set_defaults()
{
    // Built in a local and assigned whole, so fields not named here, such as offsets and itypes,
    // fall back to the zeros of the struct.
    SpectralParams s;
    s.version = "version 4.08 bet";
    s.date = "no_date";
    s.freq = 400;
    s.dim = 2;
    s.absmax = 0;
    s.freq_1d = 400;
    s.si1_1d = 64;
    s.specw_1d = SPECW_DEFAULT;
    s.along_1d = 1;
    s.freq_1_2d = s.freq_2_2d = 400;
    s.size_2d = 64;
    s.si1_2d = s.si2_2d = 8;
    s.specw_1_2d = s.specw_2_2d = SPECW_DEFAULT;
    s.plane_axis = 1;
    s.freq_1_3d = s.freq_2_3d = s.freq_3_3d = 400;
    s.size_3d = 512;
    s.si1_3d = s.si2_3d = s.si3_3d = 8;
    s.specw_1_3d = s.specw_2_3d = s.specw_3_3d = SPECW_DEFAULT;
    g_spec = s;
    g_data_area = DataAreaParams{};
    g_unit = CurrentUnit{};
    // The buffer pointer can be null, in which case there are no weights to fill.
    if (float* w = window_buffer()) std::fill(w, w + kBuildProfile.mem_pro_1d, 1.0f);
    area_update_current_size();
}

int32_t& spec_itype(int dim)
{
    if (dim == 2) return g_spec.itype_2d;
    if (dim == 3) return g_spec.itype_3d;
    return g_spec.itype_1d;
}

int spec_itype_limit(int dim)
{
    // itype carries one bit per axis, so the limit is 2^dim - 1.
    if (dim == 2) return 3;
    if (dim == 3) return 7;
    return 1;
}

void axis_plane_from_3d(int axis)
{
    // In the 3D itype F1 weighs 4, F2 weighs 2 and F3 weighs 1; the plane keeps the bits of its
    // two axes, packed as 2 and 1. With itype 5 (F1 and F3 complex), axis 1 gives 1, axis 2 gives
    // 1 + 2 = 3 and axis 3 gives 2.
    const int it = g_spec.itype_3d;
    switch (axis) {
    case 1: g_spec.itype_2d = it % 4; break;
    case 2: g_spec.itype_2d = it % 2 + 2 * (it / 4); break;
    case 3: g_spec.itype_2d = it / 2; break;
    default: return;
    }
    // The two remaining axes keep their order: the lower becomes F1.
    const int f1 = axis == 1 ? 2 : 1;
    // Axis 1 leaves F2 and F3, axis 2 leaves F1 and F3, axis 3 leaves F1 and F2.
    const int f2 = axis == 3 ? 2 : 3;
    copy_axis(axis_2d(1), axis_3d(f1));
    copy_axis(axis_2d(2), axis_3d(f2));
    copy_zoom(zoom_2d(1), zoom_3d(f1));
    copy_zoom(zoom_2d(2), zoom_3d(f2));
}

void axis_line_from_3d(int axis)
{
    // The check must come before axis is used as an index into kCode, whose entry 0 is only
    // padding.
    if (axis < 1 || axis > 3) return;
    static const int kCode[] = {0, 1, 2, 4};
    g_spec.itype_1d = param_axis_is_complex(kCode[axis], g_spec.itype_3d, 3) ? 1 : 0;
    copy_axis(axis_1d(), axis_3d(axis));
    copy_zoom(zoom_1d(), zoom_3d(axis));
}

void axis_line_from_2d(int axis)
{
    if (axis == 2) {
        // F2 is the low bit of the 2D itype and F1 the high one: itype 2 makes a line along F2
        // real and a line along F1 complex.
        g_spec.itype_1d = g_spec.itype_2d % 2;
        copy_axis(axis_1d(), axis_2d(2));
        copy_zoom(zoom_1d(), zoom_2d(2));
    } else if (axis == 1) {
        g_spec.itype_1d = g_spec.itype_2d / 2;
        copy_axis(axis_1d(), axis_2d(1));
        copy_zoom(zoom_1d(), zoom_2d(1));
    }
}

// Only the fields that dim uses are written; a 1D save leaves si2, si3 and the words of axes 2 and
// 3 as they were.
void axis_save_to_data_area(int dim)
{
    DataAreaParams& p = g_data_area;
    p.freq = g_spec.freq;
    p.dim = dim;
    p.lost = 0;
    switch (dim) {
    case 1:
        p.size = p.si1 = g_spec.si1_1d;
        p.itype = g_spec.itype_1d;
        save_axis(1, axis_1d());
        break;
    case 2:
        p.si1 = g_spec.si1_2d;
        p.si2 = g_spec.si2_2d;
        p.size = (int32_t)size_product(p.si1, p.si2);
        p.itype = g_spec.itype_2d;
        save_axis(1, axis_2d(1));
        save_axis(2, axis_2d(2));
        break;
    case 3:
        p.si1 = g_spec.si1_3d;
        p.si2 = g_spec.si2_3d;
        p.si3 = g_spec.si3_3d;
        p.size = (int32_t)size_product(p.si1, p.si2, p.si3);
        p.itype = g_spec.itype_3d;
        for (int n = 1; n <= 3; ++n) save_axis(n, axis_3d(n));
        break;
    default:
        break;
    }
}

// dim selects which fields are read and must match the dimension that was saved. The total sizes,
// g_spec.dim and g_spec.freq are left to the caller.
void axis_restore_from_data_area(int dim)
{
    const DataAreaParams& p = g_data_area;
    switch (dim) {
    case 1:
        g_spec.si1_1d = p.si1;
        g_spec.itype_1d = p.itype;
        restore_axis(axis_1d(), 1);
        break;
    case 2:
        g_spec.si1_2d = p.si1;
        g_spec.si2_2d = p.si2;
        g_spec.itype_2d = p.itype;
        restore_axis(axis_2d(1), 1);
        restore_axis(axis_2d(2), 2);
        break;
    case 3:
        g_spec.si1_3d = p.si1;
        g_spec.si2_3d = p.si2;
        g_spec.si3_3d = p.si3;
        g_spec.itype_3d = p.itype;
        for (int n = 1; n <= 3; ++n) restore_axis(axis_3d(n), n);
        break;
    default:
        break;
    }
}
