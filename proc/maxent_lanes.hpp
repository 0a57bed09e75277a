// The exponential and the logarithm of the MaxEnt kernels, on any float
// vector type V with its int32 vector type I: one source for the four-,
// eight- and sixteen-word kernels, so that they keep the same operations
// in the same order. Those are built for different instruction sets in
// files of their own, hence the unnamed namespace: no copy built for one
// set can stand in for another's.
#pragma once
#include <cstdint>
#include <cstring>

namespace {

template <class To, class From>
inline To me_bits(From v)
{
    static_assert(sizeof(To) == sizeof(From));
    To out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// exp(c) in float32 arithmetic for c in [-104, 89] (the callers clamp and
// keep NaN): c = n*ln 2 + r with |r| <= ln(2)/2 (ln 2 split so that
// n*ln2_hi is exact), exp(r) = 1 + (r + r^2*q(r)) with q the Taylor series
// to r^5 (truncation below 6e-9 relative), times 2^n as two factors
// 2^(n/2), so that a result below the normal floats is rounded once. Less
// than 1.03 units in the last place from exp(c) (every float input checked
// by orvu_maxent_exp_check).
template <class V, class I>
inline V me_exp_clamped(V c)
{
    const float magic = 12582912.0f;   // 1.5 * 2^23: rounds to an integer
    const V t = c * 1.44269504f + magic;
    const V nf = t - magic;
    const float ln2_hi = 0.693359375f, ln2_lo = -2.12194440e-4f;
    const V r = (c - nf * ln2_hi) - nf * ln2_lo;
    V q = V{} + 1.0f / 5040.0f;
    q = q * r + 1.0f / 720.0f;
    q = q * r + 1.0f / 120.0f;
    q = q * r + 1.0f / 24.0f;
    q = q * r + 1.0f / 6.0f;
    q = q * r + 0.5f;
    const V p = 1.0f + (r + (r * r) * q);
    const I n = me_bits<I>(t) - 0x4b400000;   // the bits of magic
    const I n1 = n >> 1, n2 = n - n1;
    return (p * me_bits<V>((n1 + 127) << 23)) * me_bits<V>((n2 + 127) << 23);
}

// ln(x) for x from the smallest normal float up (the callers take the
// others apart): x = 2^e * m, m in [sqrt(1/2), sqrt(2)), and ln(m) =
// 2*atanh(s) with s = (m-1)/(m+1), |s| < 0.172: the odd series to s^9
// leaves an error below 3e-9 relative. ln 2 is split so that e*ln2_hi is
// exact. At most 3 units in the last place.
template <class V, class I>
inline V me_log_normal(V x)
{
    const I xi = me_bits<I>(x);
    const I mant = xi & 0x7fffff;
    const I big = mant > 0x3504f3;   // m above sqrt(2): -1 in the lane
    const I e = (xi >> 23) - 127 - big;
    const V m = me_bits<V>(mant | (0x3f800000 + (big & -0x800000)));
    const V s = (m - 1.0f) / (m + 1.0f);
    const V z = s * s;
    V p = V{} + 2.0f / 9.0f;
    p = p * z + 2.0f / 7.0f;
    p = p * z + 2.0f / 5.0f;
    p = p * z + 2.0f / 3.0f;
    p = p * z + 2.0f;
    const V lm = s * p;
    const V ef = __builtin_convertvector(e, V);
    const float ln2_hi = 0.693359375f, ln2_lo = -2.12194440e-4f;
    return ef * ln2_hi + (lm + ef * ln2_lo);
}

} // namespace
