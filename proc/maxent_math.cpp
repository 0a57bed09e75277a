#include "proc/maxent_math.hpp"

#include <cmath>

float me_exp(float x) { return std::exp(x); }

float me_entropy(const float* x, float norm, int32_t n, float* grad)
{
    if (norm == 0) {
        if (grad)
            for (int32_t i = 0; i < n; ++i) grad[i] = 0;
        return 0;
    }
    double s = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float p = x[i] / norm;
        if (!(p > 0)) continue;
        const float lp = std::log(p);
        s += double(p) * double(lp);
        if (grad) grad[i] = lp;
    }
    const float ent = float(-s);
    if (grad) {
        for (int32_t i = 0; i < n; ++i) {
            const float p = x[i] / norm;
            grad[i] = p > 0 ? (-grad[i] - ent) / norm : 0.0f;
        }
    }
    return ent;
}
