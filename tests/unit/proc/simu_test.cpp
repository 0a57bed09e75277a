// The simulation kernels against hand-worked layouts and closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "proc/simu.hpp"

TEST(Simu, LineOneDimensionIsTheDampedExponential)
{
    std::vector<float> d(16, 0.0f);
    simu_add_line_1d(d.data(), 16, 2.0f, 0.5f, 0.25f, 0.1f);
    for (int k = 0; k < 8; ++k) {
        const double a = 2.0 * std::exp(-0.1 * k);
        EXPECT_NEAR(d[2 * k], a * std::cos(0.5 * k + 0.25), 1e-5) << k;
        EXPECT_NEAR(d[2 * k + 1], a * std::sin(0.5 * k + 0.25), 1e-5) << k;
    }
}

// A zero decay time must not give 0/0 at the first point.
TEST(Simu, InfiniteDecayKeepsTheFirstPoint)
{
    const SimuAxisTable t = simu_axis_table(3, 2.0f, 0.0f, 0.0f, INFINITY);
    EXPECT_EQ(t.e[0], 1.0f);
    EXPECT_EQ(t.e[1], 0.0f);
    EXPECT_EQ(t.e[2], 0.0f);
}

// 4 rows of 8 words, all 1: which words change sign and which are halved.
TEST(Simu, TwoDimensionLayouts)
{
    struct Case {
        int modulation;
        const char* sign;    // per row: + or - for each of the 8 words
        const char* half;    // 4 quarter, 2 half, 1 unchanged
    };
    const Case cases[] = {
        {1,
         "++--++--" "++--++--" "--++--++" "--++--++",
         "44222222" "44222222" "22111111" "22111111"},
        {0,
         "++--++--" "++--++--" "++--++--" "++--++--",
         "44222222" "22111111" "22111111" "22111111"},
    };
    for (const Case& c : cases) {
        std::vector<float> m(32, 1.0f);
        simu_alternate_2d(m.data(), 4, 8, c.modulation);
        simu_scale_first_2d(m.data(), 4, 8, c.modulation, 0.5f);
        for (int i = 0; i < 32; ++i) {
            const float sign = c.sign[i] == '+' ? 1.0f : -1.0f;
            const float scale = c.half[i] == '4' ? 0.25f : c.half[i] == '2' ? 0.5f : 1.0f;
            EXPECT_EQ(m[i], sign * scale) << "modulation " << c.modulation << " word " << i;
        }
    }
}

TEST(Simu, ThreeDimensionHalving)
{
    // 2 planes of 2 rows of 3 words.
    std::vector<float> m(12, 1.0f);
    simu_scale_first_3d(m.data(), 2, 2, 3, 0.5f);
    const float want[12] = {0.25f, 0.5f, 0.5f, 0.25f, 0.5f, 0.5f,
                            0.25f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], want[i]) << i;
}

TEST(Simu, HypercomplexCubeHoldsTheEightProducts)
{
    // One point: its eight words are the products of cos/sin per axis.
    std::vector<float> m(8, 0.0f);
    const SimuAxisTable a = simu_axis_table(1, 1, 0, 0.3f, 0);
    const SimuAxisTable b = simu_axis_table(1, 1, 0, 0.7f, 0);
    const SimuAxisTable c = simu_axis_table(1, 1, 0, 1.1f, 0);
    simu_add_line_3d(m.data(), 2, 2, 2, true, 2.0f, a, b, c);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const double v = 2.0 * (i ? std::sin(0.3) : std::cos(0.3)) * (j ? std::sin(0.7) : std::cos(0.7)) *
                                 (k ? std::sin(1.1) : std::cos(1.1));
                EXPECT_NEAR(m[i * 4 + j * 2 + k], v, 1e-6) << i << j << k;
            }
}
