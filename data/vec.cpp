/*
 * Provides the elementary loops on float, double and int32 arrays: copies, fills, reorderings,
 * arithmetic, reductions and access through index lists. Callers own all arrays, and apart from
 * one call counter nothing is kept between calls. Complex data lies as adjacent real and imaginary
 * words; some routines count n in such pairs and others in words. Index lists, start positions and
 * reported positions are 1-based. Where output and input overlap, the direction of the loop is
 * part of the result, so loops must not be reordered freely.
 */
#include "data/vec.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

#include "data/lanes.hpp"

namespace {

// Address order of two pointers that may belong to different arrays.
inline bool addr_below(const void* a, const void* b)
{
    // Compared as integers, because < on pointers into different arrays has no specified result.
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

inline bool overlaps(const void* out, const void* in, std::size_t bytes)
{
    auto o = reinterpret_cast<std::uintptr_t>(out);
    auto i = reinterpret_cast<std::uintptr_t>(in);
    // The ranges are half-open, so blocks that merely touch do not overlap.
    return o < i + bytes && i < o + bytes;
}

inline int32_t saturate_int(double v)
{
    // NaN and out-of-range values are caught first, since casting them to int32 is undefined. What
    // remains is truncated toward zero.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Shared by vec_get_strided and vec_put_strided: odd counts copy backwards.
unsigned g_strided_calls = 0;

// One pass of the half-exchange shuffle: in every block of b words, the
// second quarter trades places with the third.
void exchange_quarters(float* x, int32_t n, int32_t b)
{
    // b must be a multiple of 4 and n a multiple of b. With b = 8, words 2 and 3 trade places with
    // words 4 and 5.
    const int32_t c = b / 4;
    for (int32_t s = 0; s < n; s += b) {
        float* p = x + s + c;
        float* q = x + s + 2 * c;
        for (int32_t k = 0; k < c; ++k) std::swap(p[k], q[k]);
    }
}

// A power of two has a single bit set, so clearing its lowest bit leaves 0.
bool pow2_above_2(int32_t n) { return n > 2 && (n & (n - 1)) == 0; }

} // namespace

// ---- copies and moves ----------------------------------------------------

void vec_copy(float* out, const float* in, int32_t n)
{
    if (n <= 0 || out == in) return;
    const std::size_t bytes = std::size_t(n) * sizeof(float);
    // memmove preserves the source, so it is used only where the forward loop would give the same
    // words. Copying x to x + 1 with x = 1 2 3 4 and n = 3 takes the loop and leaves 1 1 1 1.
    if (addr_below(out, in) || !overlaps(out, in, bytes)) {
        std::memmove(out, in, bytes);   // same as the forward copy here
        return;
    }
    // out above in and overlapping: the forward copy repeats the first words.
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
}

// Mirror of vec_copy: here the overlap that smears is out below in.
void vec_copy_int_backward(float* out, const float* in, int32_t n)
{
    if (n <= 0 || out == in) return;
    const std::size_t bytes = std::size_t(n) * sizeof(float);
    if (!addr_below(out, in) || !overlaps(out, in, bytes)) {
        std::memmove(out, in, bytes);
        return;
    }
    // Copying x + 1 to x with x = 1 2 3 4 and n = 3 leaves 4 4 4 4: the last word is repeated
    // downwards.
    for (int32_t i = n - 1; i >= 0; --i) out[i] = in[i];
}

// Same overlap behaviour as vec_copy, with the extent measured in doubles.
void vec_copy_double(double* out, const double* in, int32_t n)
{
    if (n <= 0 || out == in) return;
    const std::size_t bytes = std::size_t(n) * sizeof(double);
    if (addr_below(out, in) || !overlaps(out, in, bytes)) {
        std::memmove(out, in, bytes);
        return;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
}

// Writes m words: the first k from in, the rest zero. A k above m is cut to m, and a negative k
// gives all zeros.
void vec_copy_pad(float* out, const float* in, int32_t m, int32_t k)
{
    if (m <= 0) return;
    // Copying comes before padding, because with out below in the zeroed tail may lie on source
    // words.
    vec_copy(out, in, std::min(m, k));
    for (int32_t i = std::max(k, 0); i < m; ++i) out[i] = 0.0f;
}

void vec_copy_pad_backward(float* out, const float* in, int32_t m, int32_t k)
{
    if (m <= 0) return;
    // Padding comes first here and from the top down. With out at or above in, the tail lies past
    // the k source words, so nothing still needed is lost.
    for (int32_t i = m - 1; i >= std::max(k, 0); --i) out[i] = 0.0f;
    vec_copy_int_backward(out, in, std::min(m, k));
}

void vec_get_strided(float* out, const float* matrix, int64_t start, int32_t count, int32_t stride)
{
    // The counter advances before the count is tested, so an empty call also flips the direction
    // of the next one. Direction changes the result only when the two arrays overlap.
    const bool backward = (g_strided_calls++ & 1u) != 0;
    if (count <= 0) return;
    // With start = 3 and stride = 10 the words read are matrix[2], matrix[12], matrix[22]: the
    // third column of rows 10 words long.
    const float* src = matrix + (start - 1);
    const std::ptrdiff_t s = stride;
    if (backward)
        for (int32_t k = count - 1; k >= 0; --k) out[k] = src[k * s];
    else
        for (int32_t k = 0; k < count; ++k) out[k] = src[k * s];
}

void vec_put_strided(const float* in, float* matrix, int64_t start, int32_t count, int32_t stride)
{
    const bool backward = (g_strided_calls++ & 1u) != 0;
    if (count <= 0) return;
    float* dst = matrix + (start - 1);
    // Widened so that k * s is computed in pointer width and cannot overflow int32.
    const std::ptrdiff_t s = stride;
    if (backward)
        for (int32_t k = count - 1; k >= 0; --k) dst[k * s] = in[k];
    else
        for (int32_t k = 0; k < count; ++k) dst[k * s] = in[k];
}

void vec_swap(float* x, float* y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        float t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

// Keeps in[0], in[2], in[4] and so on, the odd positions when counted from 1; on complex data
// these are the real parts.
void vec_take_odd(float* out, const float* in, int32_t n)
{
    int32_t i = 0;
    // Four at a time while no word written can be one still to be read: the
    // output starts at or before the input (as in place), or past its end.
    // The last word read is in[2n - 2], as one at a time.
    if (out <= in || out >= in + 2 * int64_t(n))
        for (; i + 4 < n; i += 4) {
            const lanes::F4 a = lanes::load(in + 2 * i), b = lanes::load(in + 2 * i + 4);
            lanes::store(out + i, LANES_PICK2(a, b, 0, 2, 4, 6));
        }
    // Takes the remainder, or everything when the overlap rules out blocks. n = 4 runs wholly
    // here, because a block would also read in[7], past the last needed word in[6].
    for (; i < n; ++i) out[i] = in[2 * i];
}

void vec_float_to_double(double* out, const float* in, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
}

void vec_double_to_float(float* out, const double* in, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

// Integers beyond 2^24 in size are rounded to the nearest float.
void vec_int_to_float(float* out, const int32_t* in, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

void vec_float_to_int(int32_t* out, const float* in, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = saturate_int(in[i]);
}

void vec_quantize(int32_t* out, const float* x, int32_t n, double scale)
{
    // Halves round away from zero: 0.25 at scale 10 becomes 3, and -0.25 becomes -3.
    for (int32_t i = 0; i < n; ++i) out[i] = saturate_int(std::round(scale * double(x[i])));
}

// ---- fills, reversals, shuffles ------------------------------------------

void vec_fill(float* x, float value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) x[i] = value;
}

void vec_fill_complex(float* x, float re, float im, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        x[2 * i] = re;
        x[2 * i + 1] = im;
    }
}

void vec_fill_int(int32_t* x, int32_t value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) x[i] = value;
}

void vec_reverse(float* x, int32_t n)
{
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(x[i], x[j]);
}

// n counts complex pairs; the pairs change places but each keeps its real word first.
void vec_reverse_complex(float* x, int32_t n)
{
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(x[2 * i], x[2 * j]);
        std::swap(x[2 * i + 1], x[2 * j + 1]);
    }
}

void vec_reverse_double_complex(double* x, int32_t n)
{
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(x[2 * i], x[2 * j]);
        std::swap(x[2 * i + 1], x[2 * j + 1]);
    }
}

// Merges the two halves word by word, in place. For n = 8, 0 1 2 3 4 5 6 7 becomes 0 1 4 5 2 3 6 7
// after the pass with b = 8, then 0 4 1 5 2 6 3 7 after b = 4. Lengths that are not a power of two
// above 2 are left unchanged.
void vec_interleave_halves(float* x, int32_t n)
{
    if (!pow2_above_2(n)) return;
    for (int32_t b = n; b >= 4; b /= 2) exchange_quarters(x, n, b);
}

// Undoes vec_interleave_halves by running the same self-inverse passes in the opposite order: 0 1
// 2 3 4 5 6 7 becomes 0 2 4 6 1 3 5 7.
void vec_split_halves(float* x, int32_t n)
{
    if (!pow2_above_2(n)) return;
    for (int32_t b = 4; b <= n; b *= 2) exchange_quarters(x, n, b);
}

// n counts words, not pairs; an odd last word is not written.
void vec_conjugate(float* out, const float* in, int32_t n)
{
    for (int32_t i = 0; i + 1 < n; i += 2) {
        out[i] = in[i];
        out[i + 1] = -in[i + 1];
    }
}

// Flips the sign of every second complex pair. n counts words, and a remainder of fewer than four
// is not written.
void vec_negate_odd_pairs(float* out, const float* in, int32_t n)
{
    for (int32_t i = 0; i + 3 < n; i += 4) {
        out[i] = in[i];
        out[i + 1] = in[i + 1];
        out[i + 2] = -in[i + 2];
        out[i + 3] = -in[i + 3];
    }
}

// ---- element-wise arithmetic ---------------------------------------------

void vec_abs(float* out, const float* in, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = std::fabs(in[i]);
}

void vec_add_constant(float* x, float c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) x[i] = x[i] + c;
}

// a is a reference and may point into out. In that case it is reread for each word, so its own
// update takes effect: out = x = 2 3 4 with a = out[0] gives 4 12 16.
void vec_scale(float* out, const float* x, const float& a, int32_t n)
{
    if (n <= 0) return;
    if (!overlaps(out, &a, std::size_t(n) * sizeof(float))) {
        const float f = a;   // a is not written by the loop
        for (int32_t i = 0; i < n; ++i) out[i] = f * x[i];
        return;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = a * x[i];
}

// Factors 1 and -1 skip the multiplication without changing the result. Zero has no shortcut, so
// an infinity or NaN in y still yields NaN.
void vec_axpy(float* out, const float* x, const float* y, float a, int32_t n)
{
    if (a == 1.0f)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + y[i];
    else if (a == -1.0f)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] - y[i];
    else
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + a * y[i];
}

void vec_axpy_double(double* out, const double* x, const double* y, double a, int32_t n)
{
    if (a == 1.0)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + y[i];
    else if (a == -1.0)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] - y[i];
    else
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + a * y[i];
}

void vec_mul(float* out, const float* x, const float* y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = x[i] * y[i];
}

void vec_mul_complex(float* out, const float* x, const float* y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // All four words are read before either output is written, so out may be x or y itself.
        const float xr = x[2 * i], xi = x[2 * i + 1];
        const float yr = y[2 * i], yi = y[2 * i + 1];
        out[2 * i] = xr * yr - xi * yi;
        out[2 * i + 1] = xr * yi + xi * yr;
    }
}

void vec_blend_positive(float* out, const float* x, const float* y, float a, int32_t n)
{
    const float b = 1.0f - a;
    for (int32_t i = 0; i < n; ++i) {
        // With a = 0.25, x = 4 and y = -8 this is 3 - 2 = 1; with y = -16 it is -1 and is stored
        // as 0. NaN fails the comparison and also becomes 0.
        const float v = b * x[i] + a * y[i];
        out[i] = v > 0.0f ? v : 0.0f;
    }
}

void vec_min_elementwise(float* out, const float* x, const float* y, int32_t n)
{
    // When either value is NaN the comparison fails and x is taken; vec_max_elementwise behaves
    // the same way.
    for (int32_t i = 0; i < n; ++i) out[i] = y[i] < x[i] ? y[i] : x[i];
}

void vec_max_elementwise(float* out, const float* x, const float* y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = y[i] > x[i] ? y[i] : x[i];
}

void vec_inverse_modulus(float* out, const float* in, int32_t n, float c)
{
    for (int32_t i = 0; i < n; ++i) {
        // hypot: the squares of large data would overflow float32
        const float m = std::hypot(in[2 * i], in[2 * i + 1]);
        // Tiny moduli give 0 rather than a huge quotient. The pair 3, 4 with c = 10 gives 2.
        out[i] = m <= 1e-7f ? 0.0f : c / m;
    }
}

// Multiplies points of four words: two neighbours in one row and the two below them. The row and
// column imaginary units each square to -1 and commute, so their product squares to +1, hence the
// plus sign on iix * iiy. An odd last row or column is skipped.
void mat_mul_hypercomplex(float* out, const float* x, const float* y, int32_t n1, int32_t n2)
{
    for (int32_t i = 0; i + 1 < n1; i += 2) {
        const std::ptrdiff_t r0 = std::ptrdiff_t(i) * n2, r1 = r0 + n2;
        for (int32_t j = 0; j + 1 < n2; j += 2) {
            // All eight inputs are loaded first, which lets out be x or y.
            const float rrx = x[r0 + j], rix = x[r0 + j + 1], irx = x[r1 + j], iix = x[r1 + j + 1];
            const float rry = y[r0 + j], riy = y[r0 + j + 1], iry = y[r1 + j], iiy = y[r1 + j + 1];
            out[r0 + j] = rrx * rry - rix * riy - irx * iry + iix * iiy;
            out[r0 + j + 1] = rrx * riy + rix * rry - irx * iiy - iix * iry;
            out[r1 + j] = rrx * iry + irx * rry - rix * iiy - iix * riy;
            out[r1 + j + 1] = rrx * iiy + iix * rry + rix * iry + irx * riy;
        }
    }
}

// ---- reductions ------------------------------------------------------------

float vec_sum(const float* x, int32_t n)
{
    // Summed in double so that small terms are not lost against a large float total.
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += x[i];
    return static_cast<float>(s);
}

float vec_dot(const float* x, const float* y, int32_t n)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += double(x[i]) * double(y[i]);
    return static_cast<float>(s);
}

double vec_dot_double(const double* x, const double* y, int32_t n)
{
    long double s = 0.0L;
    for (int32_t i = 0; i < n; ++i) s += static_cast<long double>(x[i]) * y[i];
    return static_cast<double>(s);
}

// Neither factor is conjugated: x = y = (0, 1) gives -1, not 1. For a squared norm one input must
// be conjugated beforehand.
void vec_dot_complex(float* out, const float* x, const float* y, int32_t n)
{
    double sr = 0.0, si = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const float xr = x[2 * i], xi = x[2 * i + 1];
        const float yr = y[2 * i], yi = y[2 * i + 1];
        const float pr = xr * yr - xi * yi;
        const float pi = xr * yi + xi * yr;
        sr += pr;
        si += pi;
    }
    out[0] = static_cast<float>(sr);
    out[1] = static_cast<float>(si);
}

void vec_dot_complex_mixed(float* out, const double* x, const float* y, int32_t n)
{
    double sr = 0.0, si = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // Unlike vec_dot_complex, the products themselves are formed in double as well.
        const double xr = x[2 * i], xi = x[2 * i + 1];
        const double yr = y[2 * i], yi = y[2 * i + 1];
        sr += xr * yr - xi * yi;
        si += xr * yi + xi * yr;
    }
    out[0] = static_cast<float>(sr);
    out[1] = static_cast<float>(si);
}

float vec_entropy(const float* x, float norm, int32_t n)
{
    if (norm == 0.0f) return 0.0f;
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]) / norm;
        // Zero terms are skipped because 0 * log(0) would be NaN; their limit is 0. Two equal
        // values 1, 1 with norm 2 give ln 2, about 0.693.
        if (a > 0.0f) s += double(a) * std::log(double(a));
    }
    return static_cast<float>(-s);
}

void vec_minmax(float& min, float& max, int32_t& imin, int32_t& imax, const float* x, int32_t n)
{
    // An empty vector leaves all four outputs as they were.
    if (n <= 0) return;
    min = max = x[0];
    imin = imax = 1;
    for (int32_t i = 1; i < n; ++i) {
        const float v = x[i];
        // Strict comparisons keep the first position among equal values. A NaN in x[0] stays as
        // both results, while a later one is passed over.
        if (v < min) {
            min = v;
            imin = i + 1;
        } else if (v > max) {
            max = v;
            imax = i + 1;
        }
    }
}

void vec_minmax_abs(float& min, float& max, int32_t& imin, int32_t& imax, const float* x, int32_t n)
{
    if (n <= 0) return;
    // Works on magnitudes: -5, 2, 3 gives min 2 at position 2 and max 5 at position 1, with the
    // sign dropped.
    min = max = std::fabs(x[0]);
    imin = imax = 1;
    for (int32_t i = 1; i < n; ++i) {
        const float v = std::fabs(x[i]);
        if (v < min) {
            min = v;
            imin = i + 1;
        } else if (v > max) {
            max = v;
            imax = i + 1;
        }
    }
}

// ---- indexed routines ------------------------------------------------------

void vec_gather(const int32_t* idx, float* out, const float* in, int32_t n)
{
    // Positions may repeat, but out must not cover words of in that later entries still read.
    for (int32_t i = 0; i < n; ++i) out[i] = in[idx[i] - 1];
}

// idx must be in ascending order, since one cursor walks it alongside k. With n = 5 and idx = 2 2
// 4, words 1, 3 and 5 are kept and 3 is returned; duplicates do no harm. The write position never
// passes the read position, so out may be in.
int32_t vec_gather_unlisted(const int32_t* idx, int32_t nidx, float* out, const float* in, int32_t n)
{
    int32_t p = 0, w = 0;
    for (int32_t k = 1; k <= n; ++k) {
        while (p < nidx && idx[p] < k) ++p;
        if (p < nidx && idx[p] == k) continue;
        out[w++] = in[k - 1];
    }
    return w;
}

// Only x goes through the list; y is read in order, unlike vec_dot_indexed, which uses the list
// for both.
float vec_dot_gathered(const int32_t* idx, const float* x, const float* y, int32_t n)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += double(x[idx[i] - 1]) * double(y[i]);
    return static_cast<float>(s);
}

float vec_dot_indexed(const int32_t* idx, const float* x, const float* y, int32_t n)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += double(x[idx[i] - 1]) * double(y[idx[i] - 1]);
    return static_cast<float>(s);
}

void vec_mul_indexed(const int32_t* idx, float* out, const float* x, const float* y, int32_t n)
{
    // The products are packed at the front of out, not scattered back to the listed positions.
    for (int32_t i = 0; i < n; ++i) out[i] = x[idx[i] - 1] * y[idx[i] - 1];
}

void vec_axpy_gathered(const int32_t* idx, float* out, const float* x, const float* y, float a, int32_t n)
{
    if (a == 1.0f)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + y[idx[i] - 1];
    else if (a == -1.0f)
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] - y[idx[i] - 1];
    else
        for (int32_t i = 0; i < n; ++i) out[i] = x[i] + a * y[idx[i] - 1];
}

// ---- other -------------------------------------------------------------------

void vec_running_integral(float* x, int32_t n, int complex_flag)
{
    if (n <= 0) return;
    const float fn = static_cast<float>(n);
    if (complex_flag == 0) {
        x[0] = x[0] / fn;
        // Each word is divided by n before it joins the total: 4 8 12 16 becomes 1 3 6 10.
        for (int32_t i = 1; i < n; ++i) x[i] = x[i] / fn + x[i - 1];
        return;
    }
    x[0] = x[0] / fn;
    if (n >= 2) x[1] = x[1] / fn;
    // Real and imaginary words build separate totals, two words apart, while n still counts words:
    // 4 8 12 16 becomes 1 2 4 6.
    for (int32_t i = 2; i + 1 < n; i += 2) {
        x[i] = x[i] / fn + x[i - 2];
        x[i + 1] = x[i + 1] / fn + x[i - 1];
    }
}

void vec_poly_normalise_reverse(double* a, const double* b, int32_t n)
{
    if (n <= 0) return;
    using C = std::complex<double>;
    auto get = [](const double* v, int32_t k) { return C(v[2 * (k - 1)], v[2 * (k - 1) + 1]); };
    auto put = [](double* v, int32_t k, C c) {
        v[2 * (k - 1)] = c.real();
        v[2 * (k - 1) + 1] = c.imag();
    };
    // The last coefficient is the divisor and must be nonzero. With a 1 implied in front of b,
    // entry i of a is the conjugate of entry n - i of b divided by bn. For real b = 2 3 4 the
    // result is 0.75 0.5 0.25.
    const C bn = get(b, n);
    // Pairs (i, n-i) read both inputs before writing, so a may be b.
    for (int32_t i = 1; i <= n - i; ++i) {
        const C lo = get(b, i), hi = get(b, n - i);
        put(a, i, std::conj(hi / bn));
        put(a, n - i, std::conj(lo / bn));
    }
    // Written last, as the implied leading 1 ends up here; when a is b this replaces bn, which has
    // already been copied.
    put(a, n, std::conj(C(1.0, 0.0) / bn));
}
