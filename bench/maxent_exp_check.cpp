// Checks the MaxEnt exponential on every float32 input, all 2^32 bit
// patterns (a few minutes): every kernel width must give the bits of the
// scalar me_exp, the sixteen-word kernels' table way those of their series
// way, and each result must be exp(x) rounded to float32: within 0.5002
// units in the last place of exp(x) taken in float64 (the float64 series
// is good to 1e-11 relative, so a result can miss the nearest float only
// where exp(x) lies that close to a halfway point). Prints the first failures, the
// largest error seen and how many results are not the nearest float;
// exits 1 on any failure.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "proc/maxent_math.hpp"
#include "proc/maxent_math_wide.hpp"

namespace {

// The distance from got to the exact value in units of the last place of
// the float nearest to it (subnormal results count in the smallest unit).
double ulps(float got, double exact)
{
    const float near = float(exact);
    const float up = std::nextafter(std::fabs(near), INFINITY);
    const double unit = std::isinf(up) ? std::ldexp(1.0, 104) : double(up) - double(std::fabs(near));
    return std::fabs(double(got) - exact) / unit;
}

} // namespace

int main()
{
    const int32_t chunk = 1 << 20;
    std::vector<float> in(chunk), out(chunk), one(chunk), plain(chunk);
    std::vector<int> widths;
    for (int w : {4, 8, 16})
        if (me_width_available(w)) widths.push_back(w);
    int64_t failures = 0, not_nearest = 0;
    double worst = 0;
    float worst_x = 0;
    for (uint64_t start = 0; start < (uint64_t(1) << 32); start += chunk) {
        for (int32_t i = 0; i < chunk; ++i) {
            const uint32_t bits = uint32_t(start + uint64_t(i));
            std::memcpy(&in[i], &bits, 4);
            one[i] = me_exp(in[i]);
        }
        for (int w : widths) {
            me_use_width(w);
            out = in;
            me_exp_n(out.data(), chunk);
            for (int32_t i = 0; i < chunk; ++i)
                if (std::memcmp(&out[i], &one[i], 4) != 0 && failures++ < 20)
                    std::printf("width %d: exp(%a) = %a, alone %a\n", w, in[i], out[i], one[i]);
        }
        if (me_width_available(16)) {
            plain = in;
            mex_exp_n(plain.data(), chunk, false);
            for (int32_t i = 0; i < chunk; ++i)
                if (std::memcmp(&plain[i], &one[i], 4) != 0 && failures++ < 20)
                    std::printf("series: exp(%a) = %a, alone %a\n", in[i], plain[i], one[i]);
        }
        for (int32_t i = 0; i < chunk; ++i) {
            const float x = in[i], y = one[i];
            if (std::isnan(x)) {
                if (!std::isnan(y) && failures++ < 20) std::printf("exp(NaN) = %a\n", y);
                continue;
            }
            const double e = std::exp(double(x));
            const float nearest = float(e);
            if (std::isinf(nearest) || nearest == 0) {
                // Beyond the range: infinite, or 0 or the smallest subnormal.
                const bool ok = std::isinf(nearest) ? std::isinf(y) : y <= std::ldexp(1.0f, -149);
                if (!ok && failures++ < 20) std::printf("exp(%a) = %a, expected %a\n", x, y, nearest);
                continue;
            }
            if (y != nearest) ++not_nearest;
            const double u = ulps(y, e);
            if (u > worst) {
                worst = u;
                worst_x = x;
            }
            if (u > 0.5002 && failures++ < 20) std::printf("exp(%a) = %a: %.3f units off\n", x, y, u);
        }
    }
    std::printf("2^32 inputs, widths");
    for (int w : widths) std::printf(" %d", w);
    std::printf(": %lld failures, %lld results not the nearest float, largest error %.4f units at %a\n",
                (long long)failures, (long long)not_nearest, worst, worst_x);
    return failures == 0 ? 0 : 1;
}
