// The exponential and the logarithm of the MaxEnt kernels, on any vector
// type: one source for the four-, eight- and sixteen-word kernels, so that
// they keep the same operations in the same order. Those are built for
// different instruction sets in files of their own, hence the unnamed
// namespace: no copy built for one set can stand in for another's.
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

// exp(x) in float64 for x in [-104, 89] (the callers clamp, keep NaN and
// round to float32): x = n*ln 2 + r, |r| <= ln(2)/2, Taylor to r^9 (error
// below 1e-11 relative, far below a float32 rounding), times 2^n built in
// the exponent bits. D is a float64 vector type, L its int64 one.
template <class D, class L>
inline D me_exp_series(D xd)
{
    const double magic = 6755399441055744.0;   // 1.5 * 2^52: rounds to an integer
    const D t = xd * 1.4426950408889634 + magic;
    const D nd = t - magic;
    const double ln2_hi = 0.6931471803691238, ln2_lo = 1.9082149292705877e-10;
    const D r = (xd - nd * ln2_hi) - nd * ln2_lo;
    D p = D{} + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const L scale_bits = (me_bits<L>(t) - me_bits<L>(D{} + magic) + 1023) << 52;
    return p * me_bits<D>(scale_bits);
}

// ln(x) for x from the smallest normal float up (the callers take the
// others apart), V a float vector type and I its int32 one: x = 2^e * m,
// m in [sqrt(1/2), sqrt(2)), and ln(m) = 2*atanh(s) with s = (m-1)/(m+1),
// |s| < 0.172: the odd series to s^9 leaves an error below 3e-9 relative.
// ln 2 is split so that e*ln2_hi is exact. At most 3 units in the last
// place. mul_add(a, b, c) gives a*b + c for that exact product: plainly,
// or in one fused step (the same bits, as the product is exact).
template <class V>
struct MePlainMulAdd {
    V operator()(V a, float b, V c) const { return a * b + c; }
};

template <class V, class I, class MulAdd = MePlainMulAdd<V>>
inline V me_log_normal(V x, MulAdd mul_add = {})
{
    // 0x3f3504f4 is the first float above sqrt(1/2): subtracting it leaves
    // e in the exponent field (one more where the mantissa bits pass those
    // of sqrt(2)), and subtracting e from the exponent puts m in
    // [sqrt(1/2), sqrt(2)).
    const I xi = me_bits<I>(x);
    const I e = (xi - 0x3f3504f4) >> 23;
    const V m = me_bits<V>(xi - (e << 23));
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
    return mul_add(ef, ln2_hi, lm + ef * ln2_lo);
}

} // namespace
