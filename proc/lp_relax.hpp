// From roots to peaks, and the relaxation tools: the peak of each root
// with its amplitude and phase fitted to the FID, relaxation rates from
// the peak table or the data, distances against a calibration, and the
// mirror-image FID that doubles the data before prediction.
#pragma once
#include <cstdint>

#include "proc/lp_roots.hpp"

enum class RootPeaksStatus { ok, no_roots, null_root, singular };

// Columns of the peaks that roots_to_peaks fills, m entries each.
struct RootPeakColumns {
    float* position;
    float* width;
    float* amplitude;
    float* phase;   // degrees
};

// The peaks of the roots z_1..z_m against the first npoints complex points
// of data (interleaved float32): position S (1 - theta/2pi) and width
// -ln|z| S / pi from each root; amplitude and phase from the least-squares
// fit of sum c_j z_j^(k-1) to the data, corrected for a first-point delay
// of tau (delay * specw / S). deviation: sqrt(sum |residual|^2) / npoints.
// ipvt holds m pivots. The columns are written only on success.
RootPeaksStatus roots_to_peaks(const LpComplex* roots, int m, const float* data, int32_t npoints, double size,
                               double tau, const RootPeakColumns& out, int* ipvt, double& deviation);

// Sum over the peaks of (pi w / sw) w a cos(phase): a relaxation rate.
double lp_relaxation_rate(const float* phases, const float* widths, const float* amplitudes, int n, double sw);

struct RFactor {
    double chi2 = 0;
    double r = 0;
    bool data_null = false;   // the data are all 0: r is not computed
};

// Compares the real part of the FID that the peak table models with the
// first npoints complex points of data.
RFactor lp_r_factor(const float* data, int32_t npoints, double size, const float* phases, const float* widths,
                    const float* amplitudes, const float* positions, int n);

// Least-squares slope through the origin of the first k real points,
// scaled by -6 sw.
double lp_slope(const float* data, int32_t k, double sw);

// The factor of a proton-pair code 0, 1 or 2 (0 for another code).
double lp_pair_factor(int meth);

// The distance of a relaxation rate against a calibration pair.
double lp_distance(double calib_distance, double calib_rate, double factor, double rate);

// Builds the mirror-image FID in place: the complex points from word
// skip + 1 to the end of data (size words), conjugated and in reverse
// order, followed by the whole data set. data must hold 2 size - skip words.
void lp_mirror_fid(float* data, int32_t size, int32_t skip);
