// Mean and standard deviation, and the program's pseudo-random numbers.
#pragma once
#include <cstdint>

// Population mean and standard deviation of x[0..n-1]; n >= 1.
void stat_mean_sd(const float* x, int32_t n, float& sd, float& mean);
// The same over a window of the matrix m (n1 rows of n2 words) read from
// the user with param_get_window. Returns nonzero when the window could
// not be read; sd and mean are then not to be used.
int stat_mean_sd_window(const float* m, int32_t n1, int32_t n2, float& sd, float& mean);

// Uniform in (0, 1). A negative seed restarts the sequence (the same
// negative seed always gives the same sequence). The seed is updated.
float rand_uniform(int32_t& seed);
// Unit normal, drawn in pairs: every second call returns the value saved
// by the call before, whatever seed it is given.
float rand_gaussian(int32_t& seed);
// Forgets both generators' state, as at program start (for tests).
void rand_reset();
