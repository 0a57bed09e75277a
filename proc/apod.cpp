/*
 * Multiplies data vectors by window functions, rotates complex points or reduces them to real
 * ones, and does similar work on three-axis cubes. The 1D functions work in place, several by
 * handing a factor function to multiply(). The 3D windows set the scratch w to ones, run a 1D
 * function on the chosen parts of it, and then let apod_apply_window_3d multiply the cube by the
 * product of the three parts. The modulus and real-part functions compact the data in place and
 * change the caller's sizes. apod_exponential keeps its factors in a static table from call to
 * call.
 */
#include "proc/apod.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/mat.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"

namespace {

constexpr float kPi = 3.1415927f;

// Multiplies word i (1-based, first..last) by fn(i); on complex data i
// steps over the pairs and both words of the pair take the value.
template <class Fn>
void multiply(float* x, int32_t n, int cplx, int32_t first, int32_t last, Fn fn)
{
    const int32_t step = cplx ? 2 : 1;
    for (int32_t i = first; i <= last; i += step) {
        const float w = fn(i);
        x[i - 1] *= w;
        // With an odd n the last pair has no second word: for n = 5 the loop ends at i = 5, and
        // x[5] would lie past the vector.
        if (cplx && i < n) x[i] *= w;
    }
}

float sine_value(int32_t i, float b, float s) { return float(std::sin(double(b + s * float(i - 1)))); }

// a, b and s of the shifted sine bell over n words.
void sine_params(int32_t n, float shift, float& b, float& s)
{
    // The angle at word n is b + pi/a = pi whatever the shift, so the window ends at about 0.
    // Shift 0.25 gives a = 1.5 and b = pi/3, a start at about 0.87.
    const float a = 2.0f * (1.0f - shift);
    b = (a - 1.0f) * kPi / a;
    // n = 1 would divide by zero here; the callers return before that.
    s = kPi / (a * float(n - 1));
}

// An itype of 5 (binary 101) makes F1 and F3 complex and F2 real.
int flag_f1(int itype) { return (itype >> 2) & 1; }
int flag_f2(int itype) { return (itype >> 1) & 1; }
int flag_f3(int itype) { return itype & 1; }

// The window vector: F3 part first, then F2, then F1.
float* part_f3(float* w, int32_t, int32_t, int32_t) { return w; }
// These offsets must agree with the layout that apod_apply_window_3d reads.
float* part_f2(float* w, int32_t, int32_t, int32_t si3) { return w + si3; }
float* part_f1(float* w, int32_t, int32_t si2, int32_t si3) { return w + si3 + si2; }

// The 1D functions only multiply, so starting from ones leaves the bare window in w, and an axis
// that is skipped keeps the factor 1.
void fill_ones(float* w, int32_t si1, int32_t si2, int32_t si3) { std::fill(w, w + si1 + si2 + si3, 1.0f); }

} // namespace

void apod_exponential(float* x, int32_t n, float lb, int cplx)
{
    if (n <= 1) return;
    const int32_t step = cplx ? 2 : 1;
    auto factor = [lb](int32_t i) { return float(std::exp(-double(lb) * 0.00025 * (i - 1))); };
    // The factors of the last broadening are kept: the same EM on one
    // spectrum after another (or on every row of a 2D set) pays for the
    // exponentials once. Windows longer than kKeepMax words are worked out
    // afresh.
    constexpr int32_t kKeepMax = int32_t(1) << 20;
    // The factors depend on lb and step but not on n: a shorter vector uses the front of the table
    // and a longer one extends it.
    static struct {
        uint32_t lb_bits = 0;
        int32_t step = 0;          // 0: nothing kept
        std::vector<float> w;      // factor of word 1 + k * step at w[k]
    } kept;
    if (n > kKeepMax) {
        multiply(x, n, cplx, 1 + step, n, factor);
        return;
    }
    // Comparing the bits lets a NaN broadening match itself, where a float comparison would
    // rebuild the table on each call.
    uint32_t bits;
    std::memcpy(&bits, &lb, sizeof bits);
    if (kept.step != step || kept.lb_bits != bits) {
        kept.w.clear();
        kept.lb_bits = bits;
        kept.step = step;
    }
    // For n = 8 on complex data this is 7 / 2 + 1 = 4 factors, for words 1, 3, 5 and 7.
    const size_t count = size_t((n - 1) / step + 1);
    if (kept.w.size() < count) {
        // The old size is taken before the resize, so only the added entries are worked out.
        size_t k = kept.w.size();
        kept.w.resize(count);
        for (; k < count; ++k) kept.w[k] = factor(1 + int32_t(k) * step);
    }
    // As multiply() does it, word 1 (factor 1) left alone.
    const float* w = kept.w.data();
    for (int32_t i = 1 + step, k = 1; i <= n; i += step, ++k) {
        x[i - 1] *= w[k];
        if (cplx && i < n) x[i] *= w[k];
    }
}

void apod_gaussian(float* x, int32_t n, float gb, int cplx)
{
    if (n <= 1) return;
    const int32_t step = cplx ? 2 : 1;
    const float c = float(double(gb) * 0.0005 / (4.0 * std::sqrt(std::log(2.0))));
    // Word 1 would get exp(0) = 1, so the loop starts one step later.
    multiply(x, n, cplx, 1 + step, n, [c](int32_t i) {
        const double t = double(c) * (i - 1);
        return float(std::exp(-t * t));
    });
}

void apod_jmult(float* x, int32_t n, float j, char mode, int cplx)
{
    if (n <= 1) return;
    if (mode == 'A')
        multiply(x, n, cplx, 1, n, [j](int32_t i) { return float(std::sin(double(j) * 0.00025 * (i - 1))); });
    else if (mode == 'P')
        multiply(x, n, cplx, 1, n, [j](int32_t i) { return float(std::cos(double(j) * 0.00025 * (i - 1))); });
}

void apod_sine_bell(float* x, int32_t n, float shift, int cplx)
{
    if (n <= 1) return;
    float b = 0, s = 0;
    sine_params(n, shift, b, s);
    multiply(x, n, cplx, 1, n, [b, s](int32_t i) { return sine_value(i, b, s); });
}

void apod_squared_sine_bell(float* x, int32_t n, float shift, int cplx)
{
    if (n <= 1) return;
    float b = 0, s = 0;
    sine_params(n, shift, b, s);
    multiply(x, n, cplx, 1, n, [b, s](int32_t i) {
        const float v = sine_value(i, b, s);
        return v * v;
    });
}

void apod_trapeze(float* x, int32_t n, int32_t& a, int32_t& b, int cplx)
{
    // The points are checked as typed. Rounding to odd comes after, so b can become n + 1, which
    // the b < n test below then skips.
    if (a <= 0 || b < a || b > n) {
        msg_print("*** Error with trapeze window");
        return;
    }
    if (cplx) {
        // Pairs start on odd words. b = 6 becomes 7, because a loop starting at 6 would join an
        // imaginary word to the next real one.
        if (a % 2 == 0) ++a;
        a = std::min(n, a);
        if (b % 2 == 0) ++b;
    }
    const int32_t top = a;
    // Real data with n = 8, a = 3, b = 6: words 1..3 get 1/3, 2/3 and 1, words 4 and 5 stay, and
    // words 6..8 get 1, 2/3 and 1/3.
    if (a > 1) multiply(x, n, cplx, 1, a, [top](int32_t i) { return float(i) / float(top); });
    if (b < n) {
        const long double span = (long double)(n - b + 1);
        multiply(x, n, cplx, b, n, [n, span](int32_t i) { return float((long double)(n - i + 1) / span); });
    }
}

void phase_modulus(float* x, int32_t& n)
{
    // Pair j is read at 2j and 2j + 1, never before the slot j being written, so going upwards
    // loses no unread pair. An odd last word is dropped.
    const int32_t half = n / 2;
    for (int32_t j = 0; j < half; ++j) {
        const float re = x[2 * j], im = x[2 * j + 1];
        x[j] = std::sqrt(re * re + im * im);
    }
    n = half;
}

void apod_gauss_cpx(float* x, int32_t npts)
{
    if (npts <= 0) return;
    const double step = double(kPi) / npts;
    for (int32_t k = 0; k < npts; ++k) {
        // k is squared in double because k * k leaves the int32_t range from k = 46341 on.
        const double angle = -step * (double(k) * double(k));
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        // Both old words are read first, since the new imaginary word still needs the old real
        // one.
        const float re = x[2 * k], im = x[2 * k + 1];
        x[2 * k] = c * re - s * im;
        x[2 * k + 1] = s * re + c * im;
    }
}

void phase_modulus_3d(float* c, int32_t& si1, int32_t& si2, int32_t& si3)
{
    const int32_t h1 = si1 / 2, h2 = si2 / 2, h3 = si3 / 2;
    // F3 runs fastest, then F2: point (i, j, k) lies at i * plane + j * si3 + k, in 64 bits so
    // that large cubes do not overflow.
    const int64_t plane = int64_t(si2) * si3;
    int64_t out = 0;
    // Every new point lies at or before the first of its 8 old words, and
    // those of later points lie further on: increasing order is safe.
    for (int32_t j = 0; j < h1; ++j)
        for (int32_t k = 0; k < h2; ++k)
            for (int32_t m = 0; m < h3; ++m) {
                float sum = 0;
                for (int32_t dj = 0; dj < 2; ++dj)
                    for (int32_t dk = 0; dk < 2; ++dk) {
                        const float* p = c + (2 * j + dj) * plane + int64_t(2 * k + dk) * si3 + 2 * m;
                        sum += p[0] * p[0] + p[1] * p[1];
                    }
                c[out++] = std::sqrt(sum);
            }
    // The loops locate their words by the old sizes, so the new ones are stored only at the end.
    si1 = h1;
    si2 = h2;
    si3 = h3;
}

void phase_real_3d(float* c, int32_t& si1, int32_t& si2, int32_t& si3, int mode)
{
    // Matrix views of the cube: F1 x (F2 F3) and (F1 F2) x F3.
    auto f1_view = [&](int code) {
        // F2 and F3 go in as one product. With code 3 the halving of the columns is booked on si3,
        // as F3 is the fast axis within a row.
        int32_t n1 = si1, n2 = si2 * si3;
        mat_real_part(c, n1, n2, code);
        si1 = n1;
        if (code == 3) si3 /= 2;
    };
    auto f23_view = [&](int code) {
        int32_t n1 = si1 * si2, n2 = si3;
        mat_real_part(c, n1, n2, code);
        // The rows are a product of two sizes, so si2 is halved here instead of being read back
        // from n1; code 2 concerns F3 alone.
        if (code != 2) si2 /= 2;
        si3 = n2;
    };
    // Modes 3 and 7 take two views in turn. The lambdas hold the sizes by reference, so the second
    // view works with those the first has set.
    switch (mode) {
    case 1: f1_view(1); break;
    case 2: f23_view(1); break;
    case 4: f23_view(2); break;
    case 3: f1_view(1); f23_view(1); break;
    case 5: f1_view(3); break;
    case 6: f23_view(3); break;
    case 7: f23_view(3); f1_view(1); break;
    default: break;
    }
}

void apod_apply_window_3d(const float* w, float* c, int32_t si1, int32_t si2, int32_t si3)
{
    const float* w3 = w;
    const float* w2 = w + si3;
    const float* w1 = w + si3 + si2;
    float* p = c;
    for (int32_t i = 0; i < si1; ++i) {
        for (int32_t j = 0; j < si2; ++j) {
            const float w12 = w1[i] * w2[j];
            for (int32_t k = 0; k < si3; ++k) p[k] *= w12 * w3[k];
            p += si3;
        }
        // Planes already done stay multiplied, so after an interrupt the cube is windowed only in
        // part.
        if (g_interrupt) return;
    }
}

void apod_exponential_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, float lb1, float lb2,
                         float lb3, int itype)
{
    fill_ones(w, si1, si2, si3);
    if (lb1 != 0) apod_exponential(part_f1(w, si1, si2, si3), si1, lb1, flag_f1(itype));
    if (lb2 != 0) apod_exponential(part_f2(w, si1, si2, si3), si2, lb2, flag_f2(itype));
    if (lb3 != 0) apod_exponential(part_f3(w, si1, si2, si3), si3, lb3, flag_f3(itype));
    apod_apply_window_3d(w, c, si1, si2, si3);
}

void apod_gaussian_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, float gb1, float gb2,
                      float gb3, int itype)
{
    fill_ones(w, si1, si2, si3);
    if (gb1 != 0) apod_gaussian(part_f1(w, si1, si2, si3), si1, gb1, flag_f1(itype));
    if (gb2 != 0) apod_gaussian(part_f2(w, si1, si2, si3), si2, gb2, flag_f2(itype));
    if (gb3 != 0) apod_gaussian(part_f3(w, si1, si2, si3), si3, gb3, flag_f3(itype));
    apod_apply_window_3d(w, c, si1, si2, si3);
}

void apod_trapeze_axis(float* part, int32_t n, int cplx, int32_t a0, int32_t b0, int32_t& a, int32_t& b)
{
    int32_t pa = a0, pb = b0;
    apod_trapeze(part, n, pa, pb, cplx);
    // A real axis leaves a and b alone; with several complex axes the last one run decides what
    // the caller gets back.
    if (cplx) {
        a = pa;
        b = pb;
    }
}

void apod_trapeze_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code, int32_t& a,
                     int32_t& b, int itype)
{
    fill_ones(w, si1, si2, si3);
    // Saved first because axis() may overwrite a and b. With a = 4 a complex F1 gives back 5, yet
    // F2 must start from 4 again.
    const int32_t a0 = a, b0 = b;
    auto axis = [&](float* part, int32_t n, int cplx) { apod_trapeze_axis(part, n, cplx, a0, b0, a, b); };
    // Code 5 selects F1 and F3: 5 % 2 is 1, (5 / 2) % 2 is 0, and 5 > 3.
    if (code % 2 == 1) axis(part_f1(w, si1, si2, si3), si1, flag_f1(itype));
    if ((code / 2) % 2 == 1) axis(part_f2(w, si1, si2, si3), si2, flag_f2(itype));
    if (code > 3) axis(part_f3(w, si1, si2, si3), si3, flag_f3(itype));
    apod_apply_window_3d(w, c, si1, si2, si3);
}

namespace {

// Both sine windows share this frame; kernel is the 1D function that multiplies its part of w in
// place.
void sine_3d(void (*kernel)(float*, int32_t, float, int), float* w, float* c, int32_t si1, int32_t si2,
             int32_t si3, int code, float shift, int itype)
{
    fill_ones(w, si1, si2, si3);
    if (code % 2 == 1) kernel(part_f1(w, si1, si2, si3), si1, shift, flag_f1(itype));
    if ((code / 2) % 2 == 1) kernel(part_f2(w, si1, si2, si3), si2, shift, flag_f2(itype));
    if (code > 3) kernel(part_f3(w, si1, si2, si3), si3, shift, flag_f3(itype));
    apod_apply_window_3d(w, c, si1, si2, si3);
}

} // namespace

void apod_sine_bell_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code, float shift,
                       int itype)
{
    sine_3d(apod_sine_bell, w, c, si1, si2, si3, code, shift, itype);
}

void apod_squared_sine_bell_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code,
                               float shift, int itype)
{
    sine_3d(apod_squared_sine_bell, w, c, si1, si2, si3, code, shift, itype);
}
