// Mean and deviation against closed forms; the random generators against
// sequences worked out from their recurrence (modulus 714025, multiplier
// 1366, increment 150889, a 97-entry shuffle table, float32 scale
// 1.4005112e-6) independently of this code.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "data/stats.hpp"

namespace {

TEST(Stats, MeanAndPopulationDeviation)
{
    struct Case {
        std::vector<float> x;
        float mean, sd;
    } cases[] = {
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5, 2},
        {{3.5f}, 3.5f, 0},
        {{-1, 1}, 0, 1},
        {{10, 10, 10}, 10, 0},
        {{1, 2, 3, 4}, 2.5f, std::sqrt(1.25f)},
    };
    for (const Case& c : cases) {
        float sd = -1, mean = -1;
        stat_mean_sd(c.x.data(), (int32_t)c.x.size(), sd, mean);
        EXPECT_FLOAT_EQ(mean, c.mean);
        EXPECT_FLOAT_EQ(sd, c.sd);
    }
}

// Large values with a small spread: a float accumulator would lose it.
TEST(Stats, SumsInWidePrecision)
{
    std::vector<float> x(1000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 1e6f + (i % 2 ? 1.0f : -1.0f);
    float sd = 0, mean = 0;
    stat_mean_sd(x.data(), (int32_t)x.size(), sd, mean);
    EXPECT_FLOAT_EQ(mean, 1e6f);
    EXPECT_FLOAT_EQ(sd, 1.0f);
}

struct Draw {
    float value;
    int32_t seed_after;
};

void expect_sequence(int32_t seed, const std::vector<Draw>& expected)
{
    for (size_t k = 0; k < expected.size(); ++k) {
        float u = rand_uniform(seed);
        EXPECT_FLOAT_EQ(u, expected[k].value) << "draw " << k;
        EXPECT_EQ(seed, expected[k].seed_after) << "draw " << k;
    }
}

TEST(Random, UniformSequenceFromANegativeSeed)
{
    rand_reset();
    const std::vector<Draw> from_minus_1 = {
        {0.22098246f, 134611}, {0.16709219f, 525090}, {0.5601877f, 542729},
        {0.22864746f, 360753}, {0.45925143f, 262237},
    };
    expect_sequence(-1, from_minus_1);
    // The same negative seed restarts the same sequence, whatever came before.
    expect_sequence(-1, from_minus_1);
}

TEST(Random, FirstSmallPositiveSeedStartsTheGenerator)
{
    rand_reset();
    expect_sequence(5, {{0.09976262f, 527920}, {0.26126397f, 124359}, {0.7393579f, 87333}});
}

// A first positive seed above the increment would leave the state negative;
// it is brought into range: 1000000 starts the same sequence as -428050
// (both give the state 578939 before the table is filled).
TEST(Random, LargeFirstPositiveSeedIsBroughtIntoRange)
{
    const std::vector<Draw> expected = {
        {0.7366143f, 278025}, {0.96470994f, 71739}, {0.38010573f, 324938},
        {0.40367916f, 606672}, {0.5372347f, 595841},
    };
    rand_reset();
    expect_sequence(1000000, expected);
    expect_sequence(-428050, expected);
    for (int32_t huge : {INT32_MAX, 714025 * 2 + 150890, 150890}) {
        rand_reset();
        int32_t seed = huge;
        for (int k = 0; k < 200; ++k) {
            float u = rand_uniform(seed);
            ASSERT_GE(u, 0.0f);
            ASSERT_LT(u, 1.0f);
            ASSERT_GE(seed, 0);
            ASSERT_LT(seed, 714025);
        }
    }
}

TEST(Random, UniformStaysInTheUnitInterval)
{
    int32_t seed = -12345;
    double sum = 0;
    const int n = 20000;
    for (int k = 0; k < n; ++k) {
        float u = rand_uniform(seed);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        sum += u;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

// The polar method: from seed -7 the first pair is accepted at once
// (v1 = -0.0371822, v2 = -0.2677595, r = 0.0730777).
TEST(Random, GaussianComesInPairs)
{
    rand_reset();
    int32_t seed = -7;
    float first = rand_gaussian(seed);
    EXPECT_NEAR(first, -2.2657175f, 2e-6);
    EXPECT_EQ(seed, 211796);
    // The second value of the pair draws no uniform number.
    float second = rand_gaussian(seed);
    EXPECT_NEAR(second, -0.31462657f, 2e-6);
    EXPECT_EQ(seed, 211796);
    float third = rand_gaussian(seed);
    EXPECT_NEAR(third, 1.0033209f, 2e-6);
    EXPECT_EQ(seed, 667997);
}

TEST(Random, GaussianHasUnitSpread)
{
    rand_reset();
    int32_t seed = -3;
    const int n = 20000;
    double sum = 0, sq = 0;
    for (int k = 0; k < n; ++k) {
        double g = rand_gaussian(seed);
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        sq += g * g;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sq / n, 1.0, 0.05);
}

} // namespace
