// Projections of a cube onto a plane: the sum or the maximum (skyline) of
// the planes first..last perpendicular to one axis.
#pragma once
#include <cstdint>

// axis 1: out (si2 x si3) := sum of F1 planes first..last;
// axis 2: out (si1 x si3) := for each F1 plane, the sum of its F2 lines first..last;
// axis 3: out (si1 x si2) := for each run along F3, the sum of words first..last.
// Any other axis leaves out untouched. first and last are 1-based, inclusive.
void proj3d_sum(float* out, const float* cube, int32_t si1, int32_t si2, int32_t si3,
                int axis, int32_t first, int32_t last);
// The same scheme with the largest value in place of the sum.
void proj3d_max(float* out, const float* cube, int32_t si1, int32_t si2, int32_t si3,
                int axis, int32_t first, int32_t last);
