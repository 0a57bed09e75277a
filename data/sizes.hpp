// Products of data sizes. Sizes come from users and from file headers, and
// three int32 sizes multiply past 2^63, so a product never wraps: one that
// does not fit, or that has a negative factor, comes out as kSizeTooBig,
// which is larger than any area and is refused by every size check.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <limits>

constexpr int64_t kSizeTooBig = std::numeric_limits<int64_t>::max();

inline int64_t size_product(std::initializer_list<int64_t> factors)
{
    for (int64_t f : factors)
        if (f < 0) return kSizeTooBig;
    for (int64_t f : factors)
        if (f == 0) return 0;
    int64_t p = 1;
    for (int64_t f : factors)
        if (__builtin_mul_overflow(p, f, &p)) return kSizeTooBig;
    return p;
}

inline int64_t size_product(int64_t a, int64_t b) { return size_product({a, b}); }
inline int64_t size_product(int64_t a, int64_t b, int64_t c) { return size_product({a, b, c}); }
