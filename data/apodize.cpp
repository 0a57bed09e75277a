/*
 * Builds each 2D window as two 1D factors laid end to end in w, F2 first, and applies both in a
 * single pass over the matrix. An axis that is not selected keeps its ones, so the product leaves
 * that direction unchanged. Every driver refills w first, so nothing carries over from an earlier
 * call.
 */
#include "data/apodize.hpp"

#include <algorithm>

#include "data/mat.hpp"
#include "proc/apod.hpp"

namespace {

// The low bit of itype is the F2 flag and the next bit the F1 flag: itype 2 gives 0 here and 1 in
// flag_f1, itype 3 gives 1 in both.
int flag_f2(int itype) { return itype % 2; }
int flag_f1(int itype) { return (itype / 2) % 2; }

void fill_ones(float* w, int32_t n1, int32_t n2) { std::fill(w, w + n1 + n2, 1.0f); }

// The kernel is a parameter so that both sine windows share one axis selection. A code outside
// 1..3 shapes neither part, and the matrix is multiplied by ones.
void sine(void (*kernel)(float*, int32_t, float, int), float* w, float* m, int32_t n1, int32_t n2, int code,
          float shift, int itype)
{
    fill_ones(w, n1, n2);
    if (code == 2 || code == 3) kernel(w, n2, shift, flag_f2(itype));
    if (code == 1 || code == 3) kernel(w + n2, n1, shift, flag_f1(itype));
    mat_apply_separable_window(w, m, n1, n2);
}

} // namespace

void mat_apodize_sine(float* w, float* m, int32_t n1, int32_t n2, int code, float shift, int itype)
{
    sine(apod_sine_bell, w, m, n1, n2, code, shift, itype);
}

void mat_apodize_sqsine(float* w, float* m, int32_t n1, int32_t n2, int code, float shift, int itype)
{
    sine(apod_squared_sine_bell, w, m, n1, n2, code, shift, itype);
}

void mat_apodize_trapeze(float* w, float* m, int32_t n1, int32_t n2, int code, int32_t& a, int32_t& b,
                         int itype)
{
    fill_ones(w, n1, n2);
    // a and b are both input and output, so the F1 call must start from these copies, not from
    // points the F2 call may have changed.
    const int32_t a0 = a, b0 = b;
    auto axis = [&](float* part, int32_t n, int cplx) { apod_trapeze_axis(part, n, cplx, a0, b0, a, b); };
    if (code == 2 || code == 3) axis(w, n2, flag_f2(itype));
    if (code == 1 || code == 3) axis(w + n2, n1, flag_f1(itype));
    mat_apply_separable_window(w, m, n1, n2);
}

void mat_apodize_em(float* w, float* m, int32_t n1, int32_t n2, float lb1, float lb2, int itype)
{
    fill_ones(w, n1, n2);
    if (lb2 != 0) apod_exponential(w, n2, lb2, flag_f2(itype));
    if (lb1 != 0) apod_exponential(w + n2, n1, lb1, flag_f1(itype));
    mat_apply_separable_window(w, m, n1, n2);
}

void mat_apodize_gm(float* w, float* m, int32_t n1, int32_t n2, float gb1, float gb2, int itype)
{
    fill_ones(w, n1, n2);
    if (gb2 != 0) apod_gaussian(w, n2, gb2, flag_f2(itype));
    if (gb1 != 0) apod_gaussian(w + n2, n1, gb1, flag_f1(itype));
    mat_apply_separable_window(w, m, n1, n2);
}

void mat_apodize_jmult(float* w, float* m, int32_t n1, int32_t n2, float j1, float j2, char mode, int itype)
{
    fill_ones(w, n1, n2);
    if (j2 != 0) apod_jmult(w, n2, j2, mode, flag_f2(itype));
    if (j1 != 0) apod_jmult(w + n2, n1, j1, mode, flag_f1(itype));
    mat_apply_separable_window(w, m, n1, n2);
}
