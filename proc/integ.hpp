// Peak integration: the extent walks of 1D peaks and of the older 2D
// method, and the "amoeba" regions of 2D peaks grown ring by ring in a
// label mask.
#pragma once
#include <cstdint>

#include "proc/peaks.hpp"

// The value the walks and tests look at: sign*x, or |sign*x| with zero_qu.
struct IntegSettings {
    float f = 10;          // factor: a point must keep at least P/f
    float s = 0;           // slope: largest rise allowed from one point to the next
    float t = 0;           // threshold: smallest working value taken
    int sign = 1;
    int zero_qu = 0;
    float work(float x) const
    {
        const float v = (float)sign * x;
        return zero_qu ? (v < 0 ? -v : v) : v;
    }
};

// The walk from point start (1-based) of x (stride apart) one step at a
// time by dir (+1 / -1), inside lo..hi, while the next point keeps the
// rule against peak value p. Returns the last point taken.
int64_t integ_walk(const float* x, int64_t stride, int64_t start, int dir, int64_t lo, int64_t hi,
                   float p, const IntegSettings& st);

// The 8d points of the square ring at distance d around (c1 row, c2
// column): column c2+d, column c2-d (rows c1-d+1..c1+d-1), row c1+d, row
// c1-d (columns c2-d+1..c2+d-1), then the corners.
void integ_ring_points(int32_t* f2, int32_t* f1, int32_t c2, int32_t c1, int32_t d);

// How many of the 4 neighbours of (row, col) carry label; points outside
// the data count as unlabelled.
int integ_count_neighbours4(const float* mask, int32_t si2, int32_t si1, int32_t col, int32_t row, float label);

struct Amoeba {
    const float* data = nullptr;
    float* mask = nullptr;
    int32_t si1 = 0, si2 = 0;
    IntegSettings st;
    int verbose = 0;
    int32_t* ring = nullptr;   // room for 16*radius ints
};

// Seeds every peak at its rounded position and grows all regions ring by
// ring up to radius. Returns false when interrupted.
bool integ_amoeba_2d(const Amoeba& a, const PeakTable2D& t, int32_t radius);

// Volumes and relative errors of all 2D peaks from the mask: pk2d_a is the
// raw sum minus m*sign*shift, pk2d_aerr the error in percent (-1000 where
// no error can be given).
void integ_volumes_2d(const float* data, const float* mask, int64_t size, float noise, float shift, int sign,
                      PeakTable2D& t);
