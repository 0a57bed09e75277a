#include "data/proj3d.hpp"

#include "data/mat.hpp"

namespace {

using ProjectFn = void (*)(float*, const float*, int32_t, int32_t, int, int32_t, int32_t);

// Every projection is a 2D projection of a matrix view of the cube: the F1
// planes as rows (axis 1), each F1 plane's F2 lines (axis 2, plane by
// plane), or the runs along F3 (axis 3).
void project(ProjectFn fn, float* out, const float* cube, int32_t si1, int32_t si2, int32_t si3, int axis,
             int32_t first, int32_t last)
{
    switch (axis) {
    case 1: fn(out, cube, si1, si2 * si3, 1, first, last); break;
    case 2: {
        const int64_t plane = int64_t(si2) * si3;
        for (int32_t i = 0; i < si1; ++i) fn(out + int64_t(i) * si3, cube + i * plane, si2, si3, 1, first, last);
        break;
    }
    case 3: fn(out, cube, si1 * si2, si3, 2, first, last); break;
    default: break;
    }
}

} // namespace

void proj3d_sum(float* out, const float* cube, int32_t si1, int32_t si2, int32_t si3, int axis, int32_t first,
                int32_t last)
{
    project(mat_project_sum, out, cube, si1, si2, si3, axis, first, last);
}

void proj3d_max(float* out, const float* cube, int32_t si1, int32_t si2, int32_t si3, int axis, int32_t first,
                int32_t last)
{
    project(mat_project_max, out, cube, si1, si2, si3, axis, first, last);
}
