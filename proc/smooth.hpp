// Moving averages and median filters over real data, in place.
//
// Sizes and windows count points; 2D data are row-major with rows of si2
// words, 3D data have si3 as the fastest axis. Each kernel returns false and
// leaves the data alone when the window or rank does not fit; the caller
// reports that.
#pragma once
#include <cstdint>

// Mean of each window of k points, centred (shifted right by k/2); the
// first and last k/2 points become 0. Needs 2 <= k <= n-2.
bool smooth_moving_average_1d(float* data, int32_t n, int32_t k);
// k1 x k2 box means shifted by (k1/2, k2/2); the two corner blocks of
// k1/2 x k2/2 points become 0, the rest of the border keeps its values.
// Needs 2 <= k1 <= si1-2 and 2 <= k2 <= si2-2.
bool smooth_moving_average_2d(float* data, int32_t si1, int32_t si2, int32_t k1, int32_t k2);
// As in 2D over a k1 x k2 x k3 box; a window of 1 along an axis is allowed
// as long as the box holds more than one point.
bool smooth_moving_average_3d(float* data, int32_t si1, int32_t si2, int32_t si3,
                              int32_t k1, int32_t k2, int32_t k3);

// The r-th smallest value (1-based, equal values counted) of each of the
// n-k windows of k points starting at points 1 to n-k goes to the
// window's centre, point k/2 on from its start, as SMOOTH's do; the size
// stays and the points that are no window's centre keep their values.
// scratch holds the window (k of its scratch_len words), pending the
// results not yet stored (k/2 + 1 of its pending_len words).
bool smooth_median_1d(float* data, int32_t n, int32_t k, int32_t r, int32_t* scratch, int32_t scratch_len,
                      float* pending, int32_t pending_len);
// The same over the (si1-k1) x (si2-k2) blocks of k1 x k2 points; the
// results go k1/2 rows and k2/2 columns on. pending holds k1/2 + 1 rows of
// si2-k2 results.
bool smooth_median_2d(float* data, int32_t si1, int32_t si2, int32_t k1, int32_t k2, int32_t r,
                      int32_t* scratch, int32_t scratch_len, float* pending, int32_t pending_len);
