#include "proc/smooth.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using Index = std::ptrdiff_t;

// Floats as integers of the same order, so that the int32 scratch can
// rank them exactly: a negative float's magnitude bits are reversed.
int32_t order_key(float v)
{
    int32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b ^ ((b >> 31) & 0x7fffffff);
}

float from_order_key(int32_t k)
{
    const int32_t b = k ^ ((k >> 31) & 0x7fffffff);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The r-th smallest (1-based) of the first count scratch words.
float rank_of(int32_t* scratch, Index count, int32_t r)
{
    std::nth_element(scratch, scratch + (r - 1), scratch + count);
    return from_order_key(scratch[r - 1]);
}

} // namespace

bool smooth_moving_average_1d(float* data, int32_t n, int32_t k)
{
    if (k < 2 || k > n - 2) return false;
    // One window more than the shifted copy keeps for an even k: with an
    // odd k the last full window is centred on point n - k/2, which would
    // otherwise keep its unsmoothed value.
    const Index windows = Index(n) - k + 1;
    for (Index i = 0; i < windows; ++i) {
        double sum = 0;
        for (Index m = 0; m < k; ++m) sum += data[i + m];
        data[i] = static_cast<float>(sum / k);
    }
    const Index h = k / 2;
    for (Index i = windows - 1; i >= 0; --i) data[i + h] = data[i];
    for (Index i = 0; i < h; ++i) {
        data[i] = 0;
        data[n - 1 - i] = 0;
    }
    return true;
}

bool smooth_moving_average_2d(float* data, int32_t si1, int32_t si2, int32_t k1, int32_t k2)
{
    if (k1 < 2 || k1 > si1 - 2 || k2 < 2 || k2 > si2 - 2) return false;
    const Index row = si2;
    const Index m1 = si1 - k1, m2 = si2 - k2;
    const double count = double(k1) * k2;
    // In place: a block starting at (i, j) only reads points at or after it
    // in both directions, which are not yet overwritten.
    for (Index i = 0; i < m1; ++i)
        for (Index j = 0; j < m2; ++j) {
            double sum = 0;
            for (Index a = 0; a < k1; ++a)
                for (Index b = 0; b < k2; ++b) sum += data[(i + a) * row + j + b];
            data[i * row + j] = static_cast<float>(sum / count);
        }
    const Index h1 = k1 / 2, h2 = k2 / 2;
    for (Index i = m1 - 1; i >= 0; --i)
        for (Index j = m2 - 1; j >= 0; --j) data[(i + h1) * row + j + h2] = data[i * row + j];
    for (Index i = 0; i < h1; ++i)
        for (Index j = 0; j < h2; ++j) {
            data[i * row + j] = 0;
            data[(si1 - 1 - i) * row + (si2 - 1 - j)] = 0;
        }
    return true;
}

bool smooth_moving_average_3d(float* data, int32_t si1, int32_t si2, int32_t si3,
                              int32_t k1, int32_t k2, int32_t k3)
{
    if (k1 <= 0 || k2 <= 0 || k3 <= 0) return false;
    if (k1 > si1 - 2 || k2 > si2 - 2 || k3 > si3 - 2) return false;
    const double count = double(k1) * k2 * k3;
    if (count <= 1) return false;
    const Index plane = Index(si2) * si3, row = si3;
    auto at = [&](Index i, Index j, Index k) -> float& { return data[i * plane + j * row + k]; };
    const Index m1 = si1 - k1, m2 = si2 - k2, m3 = si3 - k3;
    for (Index i = 0; i < m1; ++i)
        for (Index j = 0; j < m2; ++j)
            for (Index k = 0; k < m3; ++k) {
                double sum = 0;
                for (Index a = 0; a < k1; ++a)
                    for (Index b = 0; b < k2; ++b)
                        for (Index c = 0; c < k3; ++c) sum += at(i + a, j + b, k + c);
                at(i, j, k) = static_cast<float>(sum / count);
            }
    const Index h1 = k1 / 2, h2 = k2 / 2, h3 = k3 / 2;
    for (Index i = m1 - 1; i >= 0; --i)
        for (Index j = m2 - 1; j >= 0; --j)
            for (Index k = m3 - 1; k >= 0; --k) at(i + h1, j + h2, k + h3) = at(i, j, k);
    const Index z1 = std::max<Index>(1, h1), z2 = std::max<Index>(1, h2), z3 = std::max<Index>(1, h3);
    for (Index i = 0; i < z1; ++i)
        for (Index j = 0; j < z2; ++j)
            for (Index k = 0; k < z3; ++k) {
                at(i, j, k) = 0;
                at(si1 - 1 - i, si2 - 1 - j, si3 - 1 - k) = 0;
            }
    return true;
}

// Both filters work in place: the result of a window is held until no
// later window reads the point it goes to.
bool smooth_median_1d(float* data, int32_t n, int32_t k, int32_t r, int32_t* scratch, int32_t scratch_len,
                      float* pending, int32_t pending_len)
{
    if (k < 2 || k > n - 2 || r < 1 || r > k || r > scratch_len) return false;
    // The window itself must fit the scratch words, not only the rank.
    if (k > scratch_len) return false;
    const Index h = k / 2, slots = h + 1;
    if (slots > pending_len) return false;
    const Index windows = Index(n) - k;
    for (Index i = 0; i < windows; ++i) {
        for (Index m = 0; m < k; ++m) scratch[m] = order_key(data[i + m]);
        pending[i % slots] = rank_of(scratch, k, r);
        // Point i no later window reads: the result of window i-h is its.
        if (i >= h) data[i] = pending[(i - h) % slots];
    }
    for (Index i = std::max<Index>(0, windows - h); i < windows; ++i) data[i + h] = pending[i % slots];
    return true;
}

bool smooth_median_2d(float* data, int32_t si1, int32_t si2, int32_t k1, int32_t k2, int32_t r,
                      int32_t* scratch, int32_t scratch_len, float* pending, int32_t pending_len)
{
    if (k1 < 2 || k1 > si1 - 2 || k2 < 2 || k2 > si2 - 2) return false;
    const Index count = Index(k1) * k2;
    if (r < 1 || r > count || r > scratch_len || count > scratch_len) return false;
    const Index row = si2;
    const Index m1 = si1 - k1, m2 = si2 - k2;
    const Index h1 = k1 / 2, h2 = k2 / 2, slots = h1 + 1;
    if (slots * m2 > pending_len) return false;
    auto store = [&](Index i) {
        const float* res = pending + (i % slots) * m2;
        float* dst = data + (i + h1) * row + h2;
        std::copy(res, res + m2, dst);
    };
    for (Index i = 0; i < m1; ++i) {
        float* res = pending + (i % slots) * m2;
        for (Index j = 0; j < m2; ++j) {
            Index w = 0;
            for (Index a = 0; a < k1; ++a)
                for (Index b = 0; b < k2; ++b) scratch[w++] = order_key(data[(i + a) * row + j + b]);
            res[j] = rank_of(scratch, count, r);
        }
        // Row i no later window row reads: the results of window row i-h1.
        if (i >= h1) store(i - h1);
    }
    for (Index i = std::max<Index>(0, m1 - h1); i < m1; ++i) store(i);
    return true;
}
