// A FID built from a list of lines: each line a damped complex
// exponential with its amplitude, width, phase and position.
#pragma once
#include <cstdint>

// Fills the first 2n words of data with n complex points. Columns are
// passed from their first entry; a negative width is reported and set to
// 1.0 in place. sw = 0 leaves the data alone.
void lp_peaks_to_fid(int32_t n, float* data, const float* amp, float* width, const float* phase,
                     const float* pos, int32_t count, float sw, float offset);
