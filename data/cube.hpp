// Kernels over 3D data sets: n1 planes (F1) of n2 rows (F2) of n3 words
// (F3), point (i, j, k) at word ((i-1)*n2 + (j-1))*n3 + k. Indices are
// 1-based. No allocation, no failure.
#pragma once
#include <cstdint>

// Moves the sub-cube i1..i2 x j1..j2 x k1..k2 to the start of the array;
// n1, n2, n3 become its sizes (n2 and n3 are read as the old sizes).
void cube_extract(float* c, int32_t& n1, int32_t& n2, int32_t& n3, int32_t i1, int32_t i2, int32_t j1,
                  int32_t j2, int32_t k1, int32_t k2);

// Planes of constant F1 (n2 x n3), F2 (n1 x n3) or F3 (n1 x n2) index.
void cube_get_plane_f1(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);
void cube_get_plane_f2(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);
void cube_get_plane_f3(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);
void cube_put_plane_f1(const float* in, float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);
void cube_put_plane_f2(const float* in, float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);
void cube_put_plane_f3(const float* in, float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index);

// The plane along the diagonal of two axes: mode 3 (F12) gives max(n1, n2)
// rows of n3 words, mode 6 (F23) n1 rows of max(n2, n3) words, mode 5 (F13)
// max(n1, n3) rows of n2 words. Any other mode prints "error with value" on
// the terminal and changes nothing.
void cube_diagonal_plane(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int mode);
