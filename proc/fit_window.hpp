// The range the line fits and their models work on: the zoom window of
// the current dimension when the zoom mark is set, else the whole set.
#pragma once
#include <cstdint>

// 1D [lo1, hi1]; 2D columns [lo2, hi2] and rows [lo1, hi1]; from 1.
struct FitWindow {
    int32_t lo1 = 1, hi1 = 1, lo2 = 1, hi2 = 1;
    bool in_1d(float p) const { return p >= lo1 && p <= hi1; }
    bool in_2d(float f1, float f2) const { return f1 >= lo1 && f1 <= hi1 && f2 >= lo2 && f2 <= hi2; }
};

FitWindow fit_window();
