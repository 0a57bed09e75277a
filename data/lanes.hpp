// Four float words side by side, for the element-wise kernels (windows,
// phase rotations, taking every other word). Each lane does exactly the
// operations of the scalar loop it replaces, in the same order, so the
// words come out the same bit for bit; the build forbids fused
// multiply-add. Plain vector extensions: the compiler picks SSE2 on x86-64
// and whatever the target has elsewhere.
#pragma once
#include <cstdint>
#include <cstring>

namespace lanes {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 load(const float* p)
{
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

inline F4 splat(float x) { return F4{x, x, x, x}; }

// GCC's shuffle takes its mask as a vector, clang's as constants.
#if defined(__clang__)
#define LANES_PICK1(v, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)
#define LANES_PICK2(x, y, a, b, c, d) __builtin_shufflevector(x, y, a, b, c, d)
#else
#define LANES_PICK1(v, a, b, c, d) __builtin_shuffle(v, lanes::I4{a, b, c, d})
#define LANES_PICK2(x, y, a, b, c, d) __builtin_shuffle(x, y, lanes::I4{a, b, c, d})
#endif

// The sign of lanes 0 and 2 turned over: adding it is subtracting there.
inline F4 negate_even(F4 v)
{
    const I4 sign = {INT32_MIN, 0, INT32_MIN, 0};
    return (F4)((I4)v ^ sign);
}

} // namespace lanes
