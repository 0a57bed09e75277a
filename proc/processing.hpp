// The window and phase parameters of the processing commands, kept for the
// whole session as the defaults of their next use, and the last row,
// column and vertical line taken out of the data.
#pragma once
#include <cstdint>

// lb, gb and j are kept in the unit in which a whole spectral width is
// 6283.1855 (read and shown in Hz against the axis' width).
struct ProcessingParams {
    float lb1 = 0;      // $LB1: line broadening of the last axis
    float gb1 = 0;      // $GB1
    float lb2 = 0;      // $LB2: the axis before the last
    float gb2 = 0;      // $GB2
    float j1 = 0;       // J coupling of F1 of 2D
    float j2 = 0;       // J coupling of the last axis
    float lb3 = 0;      // $LB3: F1 of 3D
    float gb3 = 0;      // $GB3
    float ph0 = 0;      // $PH0, degrees
    float ph1 = 0;      // $PH1, degrees
    float chi2 = 0;     // $CHI2 of the last line fit
    int32_t tm1 = 1;    // trapezoid points
    int32_t tm2 = 8;
    int32_t row = 1;    // $ROW: last row selected
    int32_t col = 1;    // $COL: last column selected
    int32_t vert1 = 1;  // the two fixed coordinates of the last VERT
    int32_t vert2 = 1;
};
extern ProcessingParams g_proc;
