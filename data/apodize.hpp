// Separable windows of 2D data sets. Each driver fills words 1..n1+n2 of w
// (the scratch vector) with 1.0, shapes the F2 part (n2 words, complex when
// itype is odd) and/or the F1 part (n1 words from word n2+1, complex when
// itype/2 is 1) with a 1D window, then multiplies the n1 x n2 matrix m.
// Axis code: 1 F1, 2 F2, 3 both. The caller keeps n1 + n2 within w.
#pragma once
#include <cstdint>

void mat_apodize_sine(float* w, float* m, int32_t n1, int32_t n2, int code, float shift, int itype);
void mat_apodize_sqsine(float* w, float* m, int32_t n1, int32_t n2, int code, float shift, int itype);
// The same two points on each axis; a and b come back as a complex axis
// made them odd.
void mat_apodize_trapeze(float* w, float* m, int32_t n1, int32_t n2, int code, int32_t& a, int32_t& b,
                         int itype);
// An axis whose value is 0 is left alone.
void mat_apodize_em(float* w, float* m, int32_t n1, int32_t n2, float lb1, float lb2, int itype);
void mat_apodize_gm(float* w, float* m, int32_t n1, int32_t n2, float gb1, float gb2, int itype);
void mat_apodize_jmult(float* w, float* m, int32_t n1, int32_t n2, float j1, float j2, char mode, int itype);
