/*
 * Checks in-memory matrix, vector and cube routines against results worked out by hand or
 * recomputed from a rule. Data are flat float arrays in which the last index runs fastest, and
 * row, column and plane numbers passed to the routines count from 1. Several routines work in
 * place and pack a smaller result at the front of the buffer, updating sizes passed by reference,
 * so the tests compare only that leading part. Output buffers are often prefilled with a marker to
 * show words that were not written. The tests are independent, except that the interrupt flag is
 * global and has to be cleared after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/cube.hpp"
#include "data/mat.hpp"
#include "lang/interrupt.hpp"

namespace {

using V = std::vector<float>;

// 1..n
V iota(int n, float first = 1)
{
    V v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = first + float(i);
    return v;
}

TEST(Mat, SeparableWindow)
{
    // F2 weights (1, 2, 3), F1 weights (10, 100).
    const V w{1, 2, 3, 10, 100};
    V m{1, 1, 1, 2, 2, 2};
    mat_apply_separable_window(w.data(), m.data(), 2, 3);
    EXPECT_EQ(m, (V{10, 20, 30, 200, 400, 600}));
}

// Each word is w(n2+i) * (x * w(j)), rounded as written, on shapes whose
// rows are and are not whole multiples of four words, with zeros of both
// signs, tiny and huge words.
TEST(Mat, SeparableWindowWordsFollowTheRule)
{
    // Comparing bit patterns separates -0 from +0, which float equality treats as equal.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const int32_t shapes[][2] = {{1, 1}, {1, 7}, {3, 4}, {3, 13}, {5, 16}, {2, 1027}};
    for (const auto& shape : shapes) {
        const int32_t n1 = shape[0], n2 = shape[1];
        V w(size_t(n1 + n2)), m(size_t(n1) * n2);
        uint32_t s = 99u + uint32_t(n2);
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            // The shift leaves 24 bits, so the integer lies in -2^23..2^23-1 and the quotient in
            // -4 up to just below 4. Each such integer fits a float exactly, so the inputs carry
            // no rounding of their own.
            return float(int32_t(s >> 8) - (1 << 23)) / float(1 << 21);
        };
        for (float& x : w) x = next();
        for (float& x : m) x = next();
        // The size guards below are needed because the 1 x 1 shape has a single word.
        m[0] = -0.0f;
        if (m.size() > 2) m[2] = 1e-39f;
        if (m.size() > 5) m[5] = 3e38f;
        w[0] = 1e-30f;
        // The call overwrites m, so the expected values need this copy of the input.
        const V in = m;
        mat_apply_separable_window(w.data(), m.data(), n1, n2);
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j) {
                const size_t k = size_t(i) * n2 + j;
                // The grouping matters. With x = 3e38, w(j) = 2 and a row weight of 0.25, x * w(j)
                // already overflows to infinity, while x * 0.25 * 2 would give 1.5e38.
                const float want = w[size_t(n2 + i)] * (in[k] * w[size_t(j)]);
                ASSERT_EQ(bits(m[k]), bits(want)) << n1 << " x " << n2 << " at " << i << ", " << j;
            }
    }
}

TEST(Mat, SeparableWindowStopsBetweenRowsWhenInterrupted)
{
    const V w{2, 2, 1, 1, 1};
    V m{1, 1, 1, 1, 1, 1};
    // The flag is set before the call, yet row 1 is still expected to be scaled (1 * 2 * 1 = 2)
    // while rows 2 and 3 keep their ones. A row is therefore never left half done.
    g_interrupt = 1;
    mat_apply_separable_window(w.data(), m.data(), 3, 2);
    // The flag is global, so leaving it set would cut short later calls in the same process that
    // look at it.
    g_interrupt = 0;
    EXPECT_EQ(m, (V{2, 2, 1, 1, 1, 1}));
}

TEST(Mat, HypercomplexModulus)
{
    // 2 x 4: points (rr ri / ir ii) = (1 2 / 2 4) and (0 3 / 0 4), moduli 5 and 5.
    V m{1, 2, 0, 3, 2, 4, 0, 4};
    int32_t n1 = 2, n2 = 4;
    // Each point is a 2 x 2 block spread over two adjacent rows. The first uses words 0, 1, 4 and
    // 5: sqrt(1 + 4 + 4 + 16) = 5. Both sizes are halved by the call, which is why they are set
    // again before the second one.
    mat_modulus_hypercomplex(m.data(), n1, n2);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    EXPECT_EQ(m[0], 5.0f);
    EXPECT_EQ(m[1], 5.0f);
    // Large values do not overflow: sqrt(4 * (1e30)^2) = 2e30.
    V big{1e30f, 1e30f, 1e30f, 1e30f};
    n1 = 2;
    n2 = 2;
    // The square of 1e30 is 1e60, far above the float maximum of about 3.4e38, so the sum of
    // squares can't be formed directly in float.
    mat_modulus_hypercomplex(big.data(), n1, n2);
    EXPECT_FLOAT_EQ(big[0], 2e30f);
}

TEST(Mat, RealPart)
{
    struct Case {
        int code;
        int32_t n1, n2;   // the result sizes
        V want;
    };
    // 4 x 8 matrix of 1..32.
    const Case cases[] = {
        {3, 2, 4, {1, 3, 5, 7, 17, 19, 21, 23}},
        {1, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24}},
        {2, 4, 4, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31}},
    };
    for (const auto& c : cases) {
        V m = iota(32);
        int32_t n1 = 4, n2 = 8;
        // Code 1 halves F1, code 2 halves F2 and code 3 does both, keeping the odd-numbered rows
        // or columns. Code 3 keeps rows 1 and 3 and columns 1, 3, 5 and 7, so its second row
        // starts at 17.
        mat_real_part(m.data(), n1, n2, c.code);
        EXPECT_EQ(n1, c.n1);
        EXPECT_EQ(n2, c.n2);
        EXPECT_EQ(V(m.begin(), m.begin() + n1 * n2), c.want) << c.code;
    }
    V x{1, 10, 2, 20, 3, 30};
    int32_t n = 6;
    vec_real_part_in_place(x.data(), n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(V(x.begin(), x.begin() + 3), (V{1, 2, 3}));
}

TEST(Mat, Projections)
{
    // 3 x 4:  1  -2   3   4
    //         5   6  -7   8
    //        -9  10  11 -12
    const V m{1, -2, 3, 4, 5, 6, -7, 8, -9, 10, 11, -12};
    struct Case {
        bool max;
        int axis;
        int32_t first, last;
        V want;
    };
    const Case cases[] = {
        {false, 1, 1, 3, {-3, 14, 7, 0}},
        {false, 1, 2, 3, {-4, 16, 4, -4}},
        {false, 1, 2, 2, {5, 6, -7, 8}},
        {false, 2, 1, 4, {6, 12, 0}},
        {false, 2, 2, 3, {1, -1, 21}},
        {true, 1, 1, 3, {5, 10, 11, 8}},
        {true, 1, 1, 1, {1, -2, 3, 4}},
        {true, 2, 1, 4, {4, 8, 11}},
        {true, 2, 3, 3, {3, -7, 11}},
    };
    for (const auto& c : cases) {
        // Axis 1 collapses the rows and gives 4 words, axis 2 collapses the columns and gives 3.
        // The -99 prefill exposes a routine that adds to the old contents instead of replacing
        // them.
        V out(c.axis == 1 ? 4 : 3, -99);
        if (c.max)
            mat_project_max(out.data(), m.data(), 3, 4, c.axis, c.first, c.last);
        else
            mat_project_sum(out.data(), m.data(), 3, 4, c.axis, c.first, c.last);
        // The maximum is signed: column 1 holds 1, 5, -9 and gives 5. A range of one word can give
        // a negative result such as -7, so a running maximum must not start at zero.
        EXPECT_EQ(out, c.want) << c.max << " axis " << c.axis << " " << c.first << ".." << c.last;
    }
}

TEST(Mat, SymmetrizePairs)
{
    struct Case {
        int mode;
        float a, b;   // M(1,2) and M(2,1)
        float want;
    };
    // Mode 1 takes the mean. Mode 2 takes the value of smaller magnitude, or 0 when the signs
    // differ. Mode 3 weights each value by the square of the other; two zeros must give 0 although
    // that quotient would be 0/0.
    const Case cases[] = {
        {1, 3, -1, 1},
        {1, 2, 4, 3},
        {2, 3, -1, 0},
        {2, -3, -1, -1},
        {2, -1, -3, -1},
        {2, 2, 5, 2},
        {2, 0, 5, 0},
        {3, 0, 0, 0},
        {3, 1, 1, 1},
        {3, 2, 0, 0},
        {3, 1, 2, 1.2f},            // (4*1 + 2*1)/(4 + 1)
        {3, 1e-30f, 1e-30f, 1e-30f},   // squares below float32 range
    };
    for (const auto& c : cases) {
        V m{7, c.a, c.b, 9};
        mat_symmetrize(m.data(), 2, c.mode);
        EXPECT_FLOAT_EQ(m[1], c.want) << "mode " << c.mode << " a " << c.a << " b " << c.b;
        EXPECT_FLOAT_EQ(m[2], c.want);
        EXPECT_EQ(m[0], 7.0f);
        EXPECT_EQ(m[3], 9.0f);
    }
    // Modes outside 1..3 leave the matrix as it was.
    for (int mode : {0, 4, -1}) {
        V m{7, 1, 3, 9};
        mat_symmetrize(m.data(), 2, mode);
        EXPECT_EQ(m, (V{7, 1, 3, 9})) << mode;
    }
    // 3 x 3 mode 1: every off-diagonal pair averaged, diagonal kept.
    V m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    mat_symmetrize(m.data(), 3, 1);
    EXPECT_EQ(m, (V{1, 3, 5, 3, 5, 7, 5, 7, 9}));
}

TEST(Mat, CopyRowsToColumns)
{
    // M(i, j) := M(j, i) for j = 2..3, i increasing: the column of the
    // upper triangle is overwritten first and then read back.
    V m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Column 1 lies outside the range 2..3, so M(2,1) = 4 and M(3,1) = 7 survive to be copied into
    // row 1.
    mat_copy_rows_to_columns(m.data(), 3, 2, 3);
    // i=1: M(1,2)=M(2,1)=4, M(1,3)=M(3,1)=7; i=2: M(2,2)=M(2,2), M(2,3)=M(3,2)=8;
    // i=3: M(3,2)=M(2,3)=8, M(3,3) kept.
    EXPECT_EQ(m, (V{1, 4, 7, 4, 5, 8, 7, 8, 9}));
}

TEST(Mat, ChangeShape)
{
    struct Case {
        int32_t nr, nl, orows, olen;
        V in, want;
    };
    const Case cases[] = {
        {3, 4, 2, 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}},
        {2, 3, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 5, 6, 7}},
        {2, 2, 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {3, 2, 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4, 0, 0}},
        {1, 5, 2, 2, {1, 2, 3, 4}, {1, 2, 0, 0, 0}},
        {3, 1, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 4, 7}},
    };
    for (const auto& c : cases) {
        V m = c.in;
        // The buffer must hold the larger of the two shapes, here up to 12 words. Filling the
        // extra words with -1 shows whether new rows and columns are really zeroed.
        m.resize(16, -1);
        // The new shape comes before the old one. Going from 2 x 3 to 3 x 4 in place, the zero
        // ending row 1 lands on word 3, where the old row 2 begins, so row 2 has to be moved
        // before that zero is written.
        mat_change_shape(m.data(), c.nr, c.nl, c.orows, c.olen);
        EXPECT_EQ(V(m.begin(), m.begin() + c.nr * c.nl), c.want) << c.orows << "x" << c.olen << " -> " << c.nr << "x" << c.nl;
    }
}

TEST(Mat, ShiftAdd)
{
    struct Case {
        int32_t k;
        float f;
        V want;
    };
    const Case cases[] = {
        {1, 1, {3, 5, 7, 0}},
        {2, 0.5f, {2.5f, 4, 0, 0}},
        {4, 2, {0, 0, 0, 0}},
        {0, 2, {1, 2, 3, 4}},
        {5, 2, {1, 2, 3, 4}},
        {-1, 2, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        V x{1, 2, 3, 4};
        // For k in 1..n each word becomes x[i] + f * x[i + k], and the last k words become 0. With
        // k = 2 and f = 0.5 the first word is 1 + 0.5 * 3 = 2.5. Any other k leaves the vector
        // unchanged.
        vec_shift_add(x.data(), 4, c.k, c.f);
        EXPECT_EQ(x, c.want) << c.k;
    }
}

TEST(Mat, Extract)
{
    // 3 x 4 of 1..12; rows 2..3, columns 2..4.
    V m = iota(12);
    int32_t rows = 3, len = 4;
    // The column range 2..4 is passed before the row range 2..3, unlike cube_extract below, which
    // takes its ranges in the order F1, F2, F3.
    mat_extract(m.data(), rows, len, 2, 4, 2, 3);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(V(m.begin(), m.begin() + 6), (V{6, 7, 8, 10, 11, 12}));
}

TEST(Mat, Diagonal)
{
    struct Case {
        int32_t n1, n2;
        V want;   // -1: not written
    };
    // M(i, j) = 10 i + j
    const Case cases[] = {
        {2, 4, {11, 12, 23, 24}},
        {4, 2, {11, 21, 32, 42}},
        {3, 3, {11, 22, 33}},
        {3, 4, {11, 22, 33, -1}},
        {2, 5, {11, 12, 23, 24, -1}},
        {1, 3, {11, 12, 13}},
    };
    for (const auto& c : cases) {
        V m(std::size_t(c.n1 * c.n2));
        for (int i = 1; i <= c.n1; ++i)
            for (int j = 1; j <= c.n2; ++j) m[(i - 1) * c.n2 + (j - 1)] = float(10 * i + j);
        V out(c.want.size(), -1);
        // The longer side divided by the shorter, rounded down, gives the run length r. For 2 x 5,
        // r = 2: row 1 gives columns 1 and 2, row 2 gives columns 3 and 4, and the fifth output
        // word stays -1.
        mat_diagonal(out.data(), m.data(), c.n1, c.n2);
        EXPECT_EQ(out, c.want) << c.n1 << "x" << c.n2;
    }
}

// ---- cubes ----

// Point (i, j, k) holds 100 i + 10 j + k.
V cube(int n1, int n2, int n3)
{
    // With sizes below 10 the three digits of a value name its point, so 213 can only come from
    // (2, 1, 3).
    V c(std::size_t(n1 * n2 * n3));
    for (int i = 1; i <= n1; ++i)
        for (int j = 1; j <= n2; ++j)
            for (int k = 1; k <= n3; ++k) c[((i - 1) * n2 + (j - 1)) * n3 + (k - 1)] = float(100 * i + 10 * j + k);
    return c;
}

TEST(Cube, Extract)
{
    V c = cube(3, 3, 4);
    int32_t n1 = 3, n2 = 3, n3 = 4;
    cube_extract(c.data(), n1, n2, n3, 2, 3, 1, 2, 3, 4);
    EXPECT_EQ(n1, 2);
    EXPECT_EQ(n2, 2);
    EXPECT_EQ(n3, 2);
    EXPECT_EQ(V(c.begin(), c.begin() + 8), (V{213, 214, 223, 224, 313, 314, 323, 324}));
}

TEST(Cube, Planes)
{
    const V c = cube(2, 3, 4);
    struct Case {
        int axis;
        int32_t index;
        V want;
    };
    const Case cases[] = {
        {1, 2, {211, 212, 213, 214, 221, 222, 223, 224, 231, 232, 233, 234}},
        {2, 3, {131, 132, 133, 134, 231, 232, 233, 234}},
        {3, 4, {114, 124, 134, 214, 224, 234}},
    };
    for (const auto& p : cases) {
        V out(p.want.size());
        if (p.axis == 1) cube_get_plane_f1(out.data(), c.data(), 2, 3, 4, p.index);
        if (p.axis == 2) cube_get_plane_f2(out.data(), c.data(), 2, 3, 4, p.index);
        if (p.axis == 3) cube_get_plane_f3(out.data(), c.data(), 2, 3, 4, p.index);
        EXPECT_EQ(out, p.want) << p.axis;
        // Putting the negated plane back changes exactly those words.
        V neg = out;
        // No cube value is zero, so a change of sign is visible in each word that is put back.
        for (auto& v : neg) v = -v;
        V d = c;
        if (p.axis == 1) cube_put_plane_f1(neg.data(), d.data(), 2, 3, 4, p.index);
        if (p.axis == 2) cube_put_plane_f2(neg.data(), d.data(), 2, 3, 4, p.index);
        if (p.axis == 3) cube_put_plane_f3(neg.data(), d.data(), 2, 3, 4, p.index);
        for (std::size_t w = 0; w < c.size(); ++w) {
            // An F1 plane has 3 * 4 = 12 words and a row has 4. Word 17 gives i = 2, j = 4 % 3 + 1
            // = 2 and k = 2, which is the point holding 222.
            const int i = int(w) / 12 + 1, j = int(w) / 4 % 3 + 1, k = int(w) % 4 + 1;
            const int coord = p.axis == 1 ? i : p.axis == 2 ? j : k;
            EXPECT_EQ(d[w], coord == p.index ? -c[w] : c[w]) << p.axis << " word " << w;
        }
    }
}

TEST(Cube, DiagonalPlanes)
{
    struct Case {
        int32_t n1, n2, n3;
        int mode;
        V want;
    };
    const Case cases[] = {
        // F12 over (2, 4): r = 2, rows at (1,1) (1,2) (2,3) (2,4), runs of n3 = 2.
        {2, 4, 2, 3, {111, 112, 121, 122, 231, 232, 241, 242}},
        // F12 over (4, 2): rows at (1,1) (2,1) (3,2) (4,2).
        {4, 2, 1, 3, {111, 211, 321, 421}},
        // F23: each F1 plane's diagonal over (n2, n3) = (2, 4).
        {2, 2, 4, 6, {111, 112, 123, 124, 211, 212, 223, 224}},
        // F13 over (n1, n3) = (2, 2): lines along F2 at (1, k=1) and (2, k=2).
        {2, 3, 2, 5, {111, 121, 131, 212, 222, 232}},
        // F13 over (4, 2): r = 2, (1,1) (2,1) (3,2) (4,2), n2 = 1.
        {4, 1, 2, 5, {111, 211, 312, 412}},
    };
    for (const auto& c : cases) {
        const V data = cube(c.n1, c.n2, c.n3);
        V out(c.want.size(), -1);
        // The modes used here add up 1 for F1, 2 for F2 and 4 for F3, so 5 selects the F13
        // diagonal.
        cube_diagonal_plane(out.data(), data.data(), c.n1, c.n2, c.n3, c.mode);
        EXPECT_EQ(out, c.want) << "mode " << c.mode;
    }
    const V data = cube(2, 2, 2);
    V out(8, -1);
    testing::internal::CaptureStdout();
    // Mode 4 names one axis rather than a pair. The call is expected to print its message to
    // stdout and leave the output untouched.
    cube_diagonal_plane(out.data(), data.data(), 2, 2, 2, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " error with value\n");
    EXPECT_EQ(out, V(8, -1));
}

} // namespace
