/*
 * Builds synthetic time-domain signals by adding decaying cosine and sine lines to data already in
 * memory, so several lines and noise can be summed. For amplitude-modulated 2D and for 3D lines,
 * the caller first makes one table per axis, and the line routines multiply table entries instead
 * of calling cos and sin at each point. Separate passes scale the first points, alternate signs
 * and add noise. The 2D and 3D line routines return false when interrupted, leaving the part
 * already added in place.
 */
#include "proc/simu.hpp"

#include <algorithm>
#include <cmath>

#include "data/stats.hpp"
#include "data/vec.hpp"
#include "lang/interrupt.hpp"

namespace {

// exp(-t*decay) with t = 0 exactly 1: a zero decay time would give 0/0.
float decay_at(float t, float decay)
{
    return t == 0 ? 1.0f : std::exp(-t * decay);
}

} // namespace

// The decay is kept apart from cos and sin so that a line routine can multiply the decays of all
// axes once and reuse the product for each component. A size of 0 or less gives empty tables.
SimuAxisTable simu_axis_table(int32_t n, float time_step, float w, float phi, float decay)
{
    SimuAxisTable a;
    a.c.resize(n > 0 ? n : 0);
    a.s.resize(a.c.size());
    a.e.resize(a.c.size());
    for (int32_t t = 0; t < n; ++t) {
        const float x = (float)t * time_step;
        const float angle = x * w + phi;
        a.c[t] = std::cos(angle);
        a.s[t] = std::sin(angle);
        a.e[t] = decay_at(x, decay);
    }
    return a;
}

void simu_add_line_1d(float* data, int32_t size, float amp, float w, float phi, float decay)
{
    // Points are (cos, sin) pairs, so an odd last word is left alone: size 5 holds two points.
    for (int32_t k = 0; k < size / 2; ++k) {
        const float t = (float)k;
        const float a = decay_at(t, decay) * amp;
        const float angle = t * w + phi;
        data[2 * k] += a * std::cos(angle);
        data[2 * k + 1] += a * std::sin(angle);
    }
}

// Each F1 point is a pair of rows, the first carrying its cosine and the second its sine; within a
// row the F2 cosine and sine alternate. The tables must hold at least si1/2 and si2/2 points.
bool simu_add_line_2d_amplitude(float* m, int32_t si1, int32_t si2, float amp,
                                const SimuAxisTable& f1, const SimuAxisTable& f2)
{
    for (int32_t p = 0; p < si1 / 2; ++p) {
        float* r0 = m + (int64_t)2 * p * si2;
        float* r1 = r0 + si2;
        const float c1 = f1.c[p], s1 = f1.s[p], a1 = f1.e[p];
        for (int32_t u = 0; u < si2 / 2; ++u) {
            const float h = f2.e[u] * a1 * amp;
            const float c2 = f2.c[u], s2 = f2.s[u];
            r0[2 * u] += h * c2 * c1;
            r0[2 * u + 1] += h * s2 * c1;
            r1[2 * u] += h * c2 * s1;
            r1[2 * u + 1] += h * s2 * s1;
        }
        if (g_interrupt) return false;
    }
    return true;
}

bool simu_add_line_2d_phase(float* m, int32_t si1, int32_t si2, float amp, float w1, float phi1,
                            float decay1, float w2, float phi2, float decay2)
{
    for (int32_t r = 0; r < si1; ++r) {
        float* row = m + (int64_t)r * si2;
        const float a1 = (float)r * w1 + phi1;
        // The phase advances with every row but the decay time only with every row pair: row 5 has
        // phase 5*w1 + phi1 and decays as time 2.
        const float e1 = decay_at((float)(r / 2), decay1);
        for (int32_t u = 0; u < si2 / 2; ++u) {
            const float t = (float)u;
            const float e = decay_at(t, decay2) * e1 * amp;
            const float angle = t * w2 + phi2 + a1;
            row[2 * u] += e * std::cos(angle);
            row[2 * u + 1] += e * std::sin(angle);
        }
        if (g_interrupt) return false;
    }
    return true;
}

void simu_scale_first_2d(float* m, int32_t si1, int32_t si2, int modulation, float factor)
{
    // With modulation 1 the first F1 point is two rows, otherwise one. Words in both the first
    // rows and the first two columns are scaled twice, so a factor of 0.5 leaves a quarter there.
    const int32_t rows = modulation == 1 ? 2 : 1;
    for (int32_t r = 0; r < rows && r < si1; ++r)
        for (int32_t j = 0; j < si2; ++j) m[(int64_t)r * si2 + j] *= factor;
    for (int32_t r = 0; r < si1; ++r)
        for (int32_t j = 0; j < 2 && j < si2; ++j) m[(int64_t)r * si2 + j] *= factor;
}

void simu_alternate_2d(float* m, int32_t si1, int32_t si2, int modulation)
{
    const int64_t total = (int64_t)si1 * si2;
    // The count passed on is 32-bit, so a large matrix goes in blocks. A block of 2^30 words is a
    // multiple of four, which keeps the pair alternation in step from one block to the next.
    for (int64_t at = 0; at < total; at += (1 << 30))
        vec_negate_odd_pairs(m + at, m + at, (int32_t)std::min<int64_t>(total - at, 1 << 30));
    if (modulation != 1) return;
    // Every second row pair changes sign: with si1 = 8, rows 2, 3, 6 and 7. A last row without a
    // partner is not touched.
    for (int32_t r = 2; r + 1 < si1; r += 4)
        for (int64_t j = (int64_t)r * si2; j < (int64_t)(r + 2) * si2; ++j) m[j] = -m[j];
}

bool simu_add_line_3d(float* m, int32_t si1, int32_t si2, int32_t si3, bool hypercomplex, float amp,
                      const SimuAxisTable& f1, const SimuAxisTable& f2, const SimuAxisTable& f3)
{
    const int64_t plane = (int64_t)si2 * si3;
    // Real data get only the product of the three cosines, and here the tables need a point for
    // every index, not for every second one as in the hypercomplex case below.
    if (!hypercomplex) {
        for (int32_t i = 0; i < si1; ++i) {
            for (int32_t j = 0; j < si2; ++j) {
                float* row = m + i * plane + (int64_t)j * si3;
                const float e12 = f1.e[i] * f2.e[j];
                const float c12 = f1.c[i] * f2.c[j];
                for (int32_t k = 0; k < si3; ++k) {
                    const float h = e12 * f3.e[k] * amp;
                    row[k] += h * c12 * f3.c[k];
                }
            }
            if (g_interrupt) return false;
        }
        return true;
    }
    for (int32_t i = 0; i < si1 / 2; ++i) {
        for (int32_t j = 0; j < si2 / 2; ++j) {
            float* base = m + 2 * i * plane + (int64_t)2 * j * si3;
            const float e12 = f1.e[i] * f2.e[j];
            const float t1[2] = {f1.c[i], f1.s[i]};
            const float t2[2] = {f2.c[j], f2.s[j]};
            for (int32_t k = 0; k < si3 / 2; ++k) {
                const float h = e12 * f3.e[k] * amp;
                const float t3[2] = {f3.c[k], f3.s[k]};
                // One hypercomplex point is eight words: a selects the plane, b the row, and w[0]
                // and w[1] the F3 cosine and sine.
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        float* w = base + a * plane + (int64_t)b * si3 + 2 * k;
                        const float hab = h * t1[a] * t2[b];
                        w[0] += hab * t3[0];
                        w[1] += hab * t3[1];
                    }
            }
        }
        if (g_interrupt) return false;
    }
    return true;
}

void simu_scale_first_3d(float* m, int32_t si1, int32_t si2, int32_t si3, float factor)
{
    const int64_t plane = (int64_t)si2 * si3;
    if (si1 < 1 || si2 < 1 || si3 < 1) return;
    for (int64_t w = 0; w < plane; ++w) m[w] *= factor;
    for (int32_t i = 1; i < si1; ++i)
        for (int32_t k = 0; k < si3; ++k) m[i * plane + k] *= factor;
    for (int64_t r = 0; r < (int64_t)si1 * si2; ++r) m[r * si3] *= factor;
}

// Noise is added to what the data already hold, with the caller's seed passed to every draw in
// ascending word order. The 64-bit count allows for large 3D sets.
void simu_add_noise(float* data, int64_t n, float amount, int32_t& seed)
{
    for (int64_t i = 0; i < n; ++i) data[i] += amount * rand_gaussian(seed);
}
