// The symmetric eigen-solver, the back product and the pair rotation
// against hand-worked and naive references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "proc/rotation.hpp"

// A x = lambda x for every pair, the values ascending and the vectors of
// unit length, on a symmetric matrix with known values.
TEST(Rotation, EigenPairsOfASymmetricMatrix)
{
    // Eigenvalues 1, 2, 4 of [[2,-1,0],[-1,2,-1],[0,-1,2]] are 2-sqrt2, 2, 2+sqrt2.
    const double m[9] = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    std::vector<double> a(m, m + 9), w(3);
    ASSERT_EQ(rot_eigen_symmetric(a.data(), w.data(), 3), 0);
    const double want[3] = {2 - std::sqrt(2.0), 2, 2 + std::sqrt(2.0)};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(w[j], want[j], 1e-12) << j;
        const double* x = &a[3 * j];   // eigenvector j is row j
        double norm = 0;
        for (int i = 0; i < 3; ++i) {
            double ax = 0;
            for (int k = 0; k < 3; ++k) ax += m[3 * i + k] * x[k];
            EXPECT_NEAR(ax, w[j] * x[i], 1e-12) << j << " " << i;
            norm += x[i] * x[i];
        }
        EXPECT_NEAR(norm, 1.0, 1e-12);
    }
}

// Only row i, columns i..n are read: whatever lies below the diagonal
// makes no difference.
TEST(Rotation, EigenReadsTheUpperTriangleOfTheRows)
{
    std::vector<double> a = {1, 2, -50, 1}, w(2);
    ASSERT_EQ(rot_eigen_symmetric(a.data(), w.data(), 2), 0);
    EXPECT_NEAR(w[0], -1, 1e-12);
    EXPECT_NEAR(w[1], 3, 1e-12);
}

TEST(Rotation, BackProductAgainstNaiveSums)
{
    const int rows = 3, cols = 4;
    const float in[rows * cols] = {1, 2, 0, -1, 0.5f, 0, 3, 1, -2, 1, 1, 0.25f};
    std::vector<float> out(cols * cols, -9.0f);
    rot_back_product(out.data(), in, rows, cols);
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < cols; ++j) {
            double s = 0;
            for (int k = 0; k < rows; ++k) s += (double)in[k * cols + i] * in[k * cols + j];
            EXPECT_FLOAT_EQ(out[i * cols + j], (float)s) << i << " " << j;
        }
}

TEST(Rotation, PenaltyCountsTheNegativeParts)
{
    g_rot_pair.length = 2;
    g_rot_pair.w1[0] = 1, g_rot_pair.w1[1] = -1;
    g_rot_pair.w2[0] = 1, g_rot_pair.w2[1] = 1;
    // A negative value x adds (2x)^2: -1 gives 4; turned by 45 degrees
    // the pair is (sqrt2, 0) and (0, sqrt2).
    EXPECT_FLOAT_EQ(rot_negative_penalty(0.0f), 4.0f);
    EXPECT_NEAR(rot_negative_penalty((float)(M_PI / 4)), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(rot_negative_penalty((float)M_PI), 4.0f * 3);
}

TEST(Rotation, PairTurnedUntilNothingIsNegative)
{
    float m[4] = {1, -1, 1, 1};
    rot_columns(m, 2, 2, 1, 0, 1e-4f, 0);
    EXPECT_NEAR(m[0], std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(m[1], 0, 1e-3);
    EXPECT_NEAR(m[2], 0, 1e-3);
    EXPECT_NEAR(m[3], std::sqrt(2.0), 1e-3);
    // A rotation keeps each point's norm over the pair.
    EXPECT_NEAR(m[0] * m[0] + m[2] * m[2], 2.0, 1e-5);
}

// Rows that are zero give a flat penalty: the search must still end, and
// the rows stay zero; no sweep leaves the data as they were.
TEST(Rotation, FlatPenaltyAndNoSweep)
{
    std::vector<float> zero(3 * 8, 0.0f);
    rot_columns(zero.data(), 3, 8, 2, 10, 0.01f, 0);
    EXPECT_TRUE(std::all_of(zero.begin(), zero.end(), [](float v) { return v == 0.0f; }));
    float m[4] = {1, -1, 1, 1};
    rot_columns(m, 2, 2, 0, 10, 0.01f, 0);
    EXPECT_EQ(m[1], -1.0f);
}
