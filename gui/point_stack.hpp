// The points clicked in the display windows, most recent first. The mouse
// handlers and the point commands fill it; window readers and POINT->PK
// read it.
#pragma once
#include <cstdint>

constexpr int POINT_MAX = 100;

struct PointStack {
    int32_t npoint = 0;              // $NPOINT, 0..POINT_MAX
    int32_t pointx[POINT_MAX] = {};  // 1D index, or the F2 column in 2D
    int32_t pointy[POINT_MAX] = {};  // the F1 row in 2D; 1 in 1D
    int32_t button = 0;              // $BUTTON: the last single-button click
};
extern PointStack g_points;
