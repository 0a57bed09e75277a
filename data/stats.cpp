/*
 * Computes mean and standard deviation over a vector or a matrix window, and draws uniform and
 * normal pseudo-random numbers. The statistics take two passes, the mean first and then the
 * squared deviations from it. The normal generator draws from the uniform one, and both keep
 * global state besides the caller's seed, so all callers share one sequence.
 */
#include "data/stats.hpp"

#include <cmath>

#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

constexpr int64_t kModulus = 714025;
constexpr int64_t kMultiplier = 1366;
constexpr int64_t kIncrement = 150889;
// Approximately 1/kModulus, which scales a generator value to the unit interval.
constexpr float kInverse = 1.4005112e-6f;
constexpr int kTable = 97;

struct UniformState {
    bool used = false;
    int32_t table[kTable + 1] = {};   // entries 1..97
    int64_t y = 0;
};
UniformState g_uniform;

struct GaussState {
    bool saved = false;
    float value = 0;
};
GaussState g_gauss;

// The 64-bit product leaves room for any int32 seed, even one above the modulus.
int64_t next(int64_t seed) { return (kMultiplier * seed + kIncrement) % kModulus; }

} // namespace

void stat_mean_sd(const float* x, int32_t n, float& sd, float& mean)
{
    long double sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += x[i];
    long double m = sum / n;
    long double sq = 0;
    for (int32_t i = 0; i < n; ++i) {
        long double d = x[i] - m;
        sq += d * d;
    }
    mean = (float)m;
    // Divides by n, not n - 1: for 1, 2, 3, 4 the squares sum to 5 and sd is sqrt(1.25), about
    // 1.118.
    sd = (float)std::sqrt(sq / n);
}

int stat_mean_sd_window(const float* m, int32_t n1, int32_t n2, float& sd, float& mean)
{
    // The whole matrix is offered by default, as in 1D.
    int c1 = 1, r1 = 1, c2 = n2, r2 = n1;
    // Columns come before rows in this call. Bounds are 1-based and inclusive.
    int st = param_get_window(c1, r1, c2, r2);
    if (st != ST_OK) return st;
    if (r1 < 1 || c1 < 1 || r2 > n1 || c2 > n2 || r2 < r1 || c2 < c1) return ST_ERROR;
    const long double count = (long double)(r2 - r1 + 1) * (c2 - c1 + 1);
    long double sum = 0;
    for (int32_t i = r1; i <= r2; ++i) {
        // With n2 = 10, r1 = 3 and c1 = 2, the first word read is m[21].
        const float* row = m + (int64_t)(i - 1) * n2;
        long double rs = 0;
        for (int32_t j = c1; j <= c2; ++j) rs += row[j - 1];
        sum += rs;
    }
    long double mu = sum / count;
    long double sq = 0;
    for (int32_t i = r1; i <= r2; ++i) {
        const float* row = m + (int64_t)(i - 1) * n2;
        for (int32_t j = c1; j <= c2; ++j) {
            long double d = row[j - 1] - mu;
            sq += d * d;
        }
    }
    mean = (float)mu;
    sd = (float)std::sqrt(sq / count);
    return ST_OK;
}

float rand_uniform(int32_t& seed)
{
    UniformState& g = g_uniform;
    int64_t s = seed;
    // The first call fills the table even for a positive seed, since there is nothing to draw from
    // yet.
    if (s < 0 || !g.used) {
        g.used = true;
        s = (kIncrement - s) % kModulus;
        // A large first positive seed would leave the state negative; bring
        // it into the generator's range so the table index stays valid.
        if (s < 0) s += kModulus;
        for (int j = 1; j <= kTable; ++j) {
            s = next(s);
            g.table[j] = (int32_t)s;
        }
        s = next(s);
        g.y = s;
    }
    // The previous output picks the slot, which shuffles the sequence: y = 357012 gives 48.49, so
    // slot 49. The slot is refilled below from the running seed.
    int j = 1 + (int)((float)(kTable * g.y) * kInverse);
    if (j < 1) j = 1;
    if (j > kTable) j = kTable;
    g.y = g.table[j];
    float result = (float)g.y * kInverse;
    s = next(s);
    g.table[j] = (int32_t)s;
    seed = (int32_t)s;
    return result;
}

float rand_gaussian(int32_t& seed)
{
    // The seed is not touched on this path, so a negative seed passed here restarts nothing until
    // the next fresh pair.
    if (g_gauss.saved) {
        g_gauss.saved = false;
        return g_gauss.value;
    }
    float v1 = 0, v2 = 0, r = 0;
    do {
        v1 = 2.0f * rand_uniform(seed) - 1.0f;
        v2 = 2.0f * rand_uniform(seed) - 1.0f;
        r = v1 * v1 + v2 * v2;
    } while (r >= 1.0f || r == 0.0f);   // r = 0 would take the log of 0
    // Polar method: a point inside the unit circle yields two normals. With v1 = v2 = 0.5, r is
    // 0.5, f about 1.665 and both values about 0.833.
    float f = std::sqrt(-2.0f * std::log(r) / r);
    g_gauss.value = v1 * f;
    g_gauss.saved = true;
    return v2 * f;
}

void rand_reset()
{
    g_uniform = UniformState{};
    g_gauss = GaussState{};
}
