// Baseline correction of one line through pivot points: a least-squares
// straight line or a natural cubic spline drawn through the mean values
// around the pivots is subtracted from the line.
#pragma once
#include <cstdint>

constexpr int32_t BCORR_PIVOT_MAX = 100;

// One pivot: its point index (1-based) and the data value found there.
struct BcorrPair {
    float x = 0;
    float y = 0;
};

enum class BcorrResult {
    done,          // the line is corrected
    refused,       // bad parameters: the line is left as it was
    spline_error,  // corrected, but the spline met two equal abscissae
};

// data[0..n-1] is the line, pivots[0..count-1] its pivot indices (1-based,
// ascending, distinct), algorithm 1 (line) or 2 (spline).
BcorrResult bcorr_pivots(float* data, int32_t n, const int32_t* pivots, int32_t count, int32_t radius,
                         int32_t algorithm);
// Least-squares line through count >= 2 pairs with distinct abscissae.
void bcorr_line_fit(const BcorrPair* pairs, int32_t count, float& slope, float& intercept);
// Second derivatives of the natural cubic spline through count >= 3 pairs.
void bcorr_spline_setup(const BcorrPair* pairs, int32_t count, float* y2);
// The spline's value at x; error is set when two abscissae are equal.
float bcorr_spline_eval(float x, const BcorrPair* pairs, int32_t count, const float* y2, bool& error);
