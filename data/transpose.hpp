// In-place exchange of two axes of a 2D or 3D data set.
#pragma once
#include <cstdint>

// Exchanges two axes of an n1 x n2 x n3 block in place, so that the word of
// point (i, j, k) ends where the exchanged layout puts it: code 12 (F1, F2;
// the moved unit is a run of n3 words), 13 (F1, F3) or 23 (F2, F3; a 2D
// matrix is passed as (1, n1, n2)). Any sizes work; powers of two are the
// fast case. The caller swaps the recorded sizes. Other codes change nothing.
void mat_transpose_axes(float* data, int32_t n1, int32_t n2, int32_t n3, int code);
